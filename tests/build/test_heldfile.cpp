// The held file of the read tests: its reader waits for release() and
// nothing in it waits for ever, so a test that goes wrong fails instead of
// hanging.
#include "heldfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Reads the whole file on a thread of its own, as the program does. One
// still reading at the end is left behind (the test has failed).
class Reader
{
public:
    explicit Reader(const QString &path)
        : m_read(std::make_shared<Read>())
    {
        std::shared_ptr<Read> read = m_read;
        m_thread = std::thread([read, path] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                read->bytes = file.readAll();
            read->done = true;
        });
    }
    ~Reader()
    {
        if (m_read->done)
            m_thread.join();
        else
            m_thread.detach();
    }
    bool isDone() const { return m_read->done; }
    QByteArray bytes() const { return m_read->bytes; }

private:
    struct Read
    {
        QByteArray bytes;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<Read> m_read;
    std::thread m_thread;
};

// Runs step on a thread and waits at most 10 s for it. A step that hangs is
// left behind (the test has failed).
bool endsInTime(const std::function<void()> &step)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> end = ended->get_future();
    std::thread thread([step, ended] {
        step();
        ended->set_value();
    });
    if (end.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

} // namespace

class TestHeldFile final : public QObject
{
    Q_OBJECT
private slots:
    void readerGetsBytesOnRelease_data();
    void readerGetsBytesOnRelease();
    void unreleasedHoldEndsByItself();
    void noReaderLeavesNoWait();
    void readerThatStopsTakingLeavesNoWait();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("held.srt")); }

    QTemporaryDir m_dir;
};

void TestHeldFile::readerGetsBytesOnRelease_data()
{
    QTest::addColumn<int>("size");
    QTest::addRow("a few lines") << 40;
    QTest::addRow("more than a pipe holds") << 1024 * 1024;
}

// The reader gets every byte once released, more than a pipe holds too; a
// later open finds a plain file with the same bytes.
void TestHeldFile::readerGetsBytesOnRelease()
{
    QFETCH(int, size);
    QByteArray bytes(size, 'x');
    bytes[size / 2] = 'y';
    HeldFile held(path());
    QVERIFY(held.isMade());
    QVERIFY(!held.isReleased());
    {
        Reader reader(held.path());
        held.release(bytes);
        QVERIFY(held.isReleased());
        QTRY_VERIFY(reader.isDone());
        QCOMPARE(reader.bytes(), bytes);
    }
    QVERIFY(QFileInfo(held.path()).isFile());
    QFile again(held.path());
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), bytes);
}

// A test that never releases its file gets its read back, empty, and a
// warning; release() comes too late then.
void TestHeldFile::unreleasedHoldEndsByItself()
{
    HeldFile held(path(), 300);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("held.srt was not released within 300 ms")));
    Reader reader(held.path());
    QTRY_VERIFY_WITH_TIMEOUT(reader.isDone(), 10000);
    QCOMPARE(reader.bytes(), QByteArray());
    QVERIFY(held.hasExpired());
    held.release("late");
    QVERIFY(!held.isReleased());
}

// Released bytes no reader ever asks for, unreleased file, or both: the
// holder ends at once.
void TestHeldFile::noReaderLeavesNoWait()
{
    QVERIFY(endsInTime([this] { HeldFile held(path()); }));
    QVERIFY(endsInTime([this] {
        HeldFile held(path());
        held.release(QByteArray(1024 * 1024, 'x'));
    }));
    // Past its hold the holder waits for a reader, and none comes.
    auto held = std::make_unique<HeldFile>(path(), 100);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was not released within 100 ms")));
    QTRY_VERIFY(held->hasExpired());
    QVERIFY(endsInTime([&held] { held.reset(); }));
}

// A reader that opens the file and then takes nothing more keeps the holder
// at most its hold time.
void TestHeldFile::readerThatStopsTakingLeavesNoWait()
{
    int stalled = -1;
    const auto closeStalled = qScopeGuard([&stalled] {
        if (stalled >= 0)
            ::close(stalled);
    });
    QVERIFY(endsInTime([this, &stalled] {
        HeldFile held(path(), 300);
        std::thread opener([&] { stalled = ::open(QFile::encodeName(held.path()).constData(), O_RDONLY); });
        held.release(QByteArray(1024 * 1024, 'x'));
        opener.join();
    }));
    QVERIFY(stalled >= 0);
}

QTEST_GUILESS_MAIN(TestHeldFile)
#include "test_heldfile.moc"
