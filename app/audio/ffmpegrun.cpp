/*
 * Runs ffmpeg child processes to their end while following their logs, reporting progress and
 * obeying cancellation. runFfmpeg is the single-child case of runFfmpegTogether, which starts all
 * children and then polls them from the calling thread in short rounds. Each FfmpegChild passes
 * its new output to an FfmpegProgress and keeps the tail for error reports. The first failure, or
 * a cancel, ends the loop, and whatever still runs is then killed and waited for.
 */
#include "ffmpegrun.h"

#include "childprocess.h"
#include "ffmpegfailure.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int PollMs = 50;
constexpr int KeptOutputBytes = 400;

// "HH:MM:SS.xx" at the start of text; negative when it is not one.
double clockSeconds(const QByteArray &text)
{
    // "00:01:30.50 bitrate=" is cut at the space and gives 0 + 60 + 30.5 = 90.5; "N/A" has no
    // three parts and gives -1.
    int end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != ',')
        ++end;
    const QList<QByteArray> parts = text.left(end).split(':');
    if (parts.size() != 3)
        return -1;
    bool okH = false, okM = false, okS = false;
    const double seconds = parts[0].toInt(&okH) * 3600.0 + parts[1].toInt(&okM) * 60.0
                           + parts[2].toDouble(&okS);
    return okH && okM && okS ? seconds : -1;
}

} // namespace

bool PrepareControl::cancelled() const
{
    // The interruption flag belongs to the current thread, so this has to be called on the thread
    // doing the preparation.
    return cancel || QThread::currentThread()->isInterruptionRequested();
}

// Output arrives in arbitrary pieces, so text after the last line end waits in m_pending for the
// next call.
bool FfmpegProgress::feed(const QByteArray &text)
{
    m_pending += text;
    const double before = share();
    for (;;) {
        const int cr = m_pending.indexOf('\r');
        const int lf = m_pending.indexOf('\n');
        // Status lines end in a carriage return and ordinary log lines in a newline, so the nearer
        // of the two ends the line. A "\r\n" pair merely yields an extra empty line.
        const int end = cr < 0 ? lf : lf < 0 ? cr : qMin(cr, lf);
        if (end < 0)
            break;
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const int duration = line.indexOf("Duration: ");
        // The first usable duration stays; an unreadable one (-1) still lets a later line supply
        // it.
        if (duration >= 0 && m_duration <= 0)
            m_duration = clockSeconds(line.mid(duration + 10));
        const int time = line.lastIndexOf("time=");
        // The maximum keeps progress from running backwards, and an unreadable time (-1) changes
        // nothing.
        if (time >= 0)
            m_time = qMax(m_time, clockSeconds(line.mid(time + 5)));
    }
    // Bounds the memory an endless unfinished line could take, keeping its newest part.
    if (m_pending.size() > KeptOutputBytes)
        m_pending = m_pending.right(KeptOutputBytes);
    return share() != before;
}

double FfmpegProgress::share() const
{
    // Capped at 1.0 because the last time written can pass the stated duration.
    return m_duration > 0 && m_time > 0 ? qMin(1.0, m_time / m_duration) : 0.0;
}

namespace {

// One ffmpeg child process, the end of its log kept for an error report and
// fed to its progress.
class FfmpegChild
{
public:
    // False (said on standard output) when it could not be started.
    bool start(const QString &program, const QStringList &arguments)
    {
        // ffmpeg logs to standard error; merging the channels lets readAll collect it.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // ffmpeg reads keyboard commands from standard input, so it is given the null device
        // instead of the program's input.
        m_process.setStandardInputFile(QProcess::nullDevice());
        if (!program.isEmpty()) {
            m_process.start(program, arguments);
            m_process.waitForStarted(-1);
        }
        if (program.isEmpty() || m_process.state() == QProcess::NotRunning) {
            std::printf("CreateProcess [%s %s]failed (%d).\n", qPrintable(program),
                        qPrintable(arguments.join(QLatin1Char(' '))), int(m_process.error()));
            std::fflush(stdout);
            return false;
        }
        return true;
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits up to ms for it to end; true once it has.
    bool waitEnded(int ms) { return !running() || m_process.waitForFinished(ms) || !running(); }
    // Takes what it logged since; true when its progress moved.
    bool readLog()
    {
        const QByteArray more = m_process.readAll();
        // The tail is for error reports only; progress gets just the new bytes, or the same text
        // would be parsed twice.
        m_log = (m_log + more).right(KeptOutputBytes);
        return m_progress.feed(more);
    }
    double share() const { return m_progress.share(); }
    bool succeeded() const
    {
        return !running() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void kill()
    {
        if (!running())
            return;
        m_process.kill();
        // Waiting after the kill ensures the child is gone before the caller removes or renames
        // its files.
        m_process.waitForFinished(-1);
    }
    void reportFailure() const
    {
        qWarning("ffmpeg ended with code %d: %s", m_process.exitCode(), m_log.right(400).trimmed().constData());
    }
    // Why it failed in ffmpeg's own words; its exit code when it said nothing.
    QString failureReason() const
    {
        const QString reason = ffmpegFailureReason(QString::fromLocal8Bit(m_log).split(QRegularExpression(QStringLiteral("[\r\n]"))));
        return reason.isEmpty() ? QStringLiteral("ffmpeg 退出码 %1").arg(m_process.exitCode()) : reason;
    }

private:
    ChildProcess m_process;
    QByteArray m_log;
    FfmpegProgress m_progress;
};

// Lets a child blocked in opening the pipe go on once its partner has ended:
// a writer then finds no reader (its writes fail), a reader the end of the data.
void releasePipe(const QString &pipe)
{
    const QByteArray name = QFile::encodeName(pipe);
    for (int mode : {O_RDONLY, O_WRONLY}) {
        const int fd = ::open(name.constData(), mode | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace

bool runFfmpegTogether(const QString &ffmpeg, const QList<QStringList> &runs, const QString &pipe,
                       PrepareControl *control, int step, int steps)
{
    std::vector<std::unique_ptr<FfmpegChild>> children;
    bool ok = true;
    for (const QStringList &arguments : runs) {
        children.push_back(std::make_unique<FfmpegChild>());
        // A failed start ends the launch, skips the polling loop and leaves the children already
        // started to the kill at the end.
        if (!children.back()->start(ffmpeg, arguments)) {
            if (control)
                control->failure = QStringLiteral("无法启动 ffmpeg");
            ok = false;
            break;
        }
    }
    const int count = int(runs.size());
    while (ok) {
        bool anyRunning = false;
        for (const auto &child : children) {
            // Only the first child found running is waited for; the rest are just checked, so a
            // round takes about 50 ms however many there are.
            if (!child->waitEnded(anyRunning ? 0 : PollMs))
                anyRunning = true;
            if (!child->running() && !child->succeeded()) {
                // Fetches the last output before reporting, as the reason usually stands there.
                child->readLog();
                child->reportFailure();
                // The first reason is kept, and a cancel is not recorded as a failure.
                if (control && control->failure.isEmpty() && !control->cancelled())
                    control->failure = child->failureReason();
                ok = false;
            }
        }
        if (control && control->cancelled())
            ok = false;
        if (!ok || !anyRunning)
            break;
        // Repeated each round, since the surviving child may not have reached its open of the pipe
        // yet.
        if (!pipe.isEmpty()
            && std::any_of(children.begin(), children.end(), [](const auto &c) { return !c->running(); }))
            releasePipe(pipe);
        const bool moved = children.front()->readLog();
        // The other logs are drained too, to have their tails ready, but do not move the progress.
        for (std::size_t i = 1; i < children.size(); ++i)
            children[i]->readLog();
        // With step 0, two children and 3 steps, a first child half done gives (0 + 0.5 * 2) * 100
        // / 3, reported as 33.
        if (control && control->progress && moved)
            control->progress(int((step + children.front()->share() * count) * 100 / steps));
    }
    for (const auto &child : children)
        child->kill();
    // Asked again because a cancel may come after the last round's check.
    return ok && !(control && control->cancelled());
}

bool runFfmpeg(const QString &ffmpeg, const QStringList &arguments, PrepareControl *control, int step,
               int steps)
{
    return runFfmpegTogether(ffmpeg, {arguments}, QString(), control, step, steps);
}
