/*
 * Checks the PDF manual with the poppler command line tools and tries the function that opens it.
 * The text is extracted once, in initTestCase, and the chapter and phrase tests search that copy,
 * while the font test runs its own tool on the file. The openManual test works on a path in a
 * temporary directory instead, with a URL handler in place of a viewer and FakeDialogs to collect
 * the messages.
 */
#include "fakedialogs.h"
#include "moreoperate.h"
#include "urlcatcher.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Output of a poppler tool run on the file.
QString popplerOutput(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    // A tool that can't be started, runs past 60 s or exits with an error yields an empty string,
    // which the callers' own checks then reject.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The manual built beside the program, and what its link does.
class TestManual final : public QObject
{
    Q_OBJECT

private:
    QString m_text;

private slots:
    void initTestCase()
    {
        QFile file(MoreOperate::manualPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QVERIFY(file.read(5) == "%PDF-");
        m_text = popplerOutput(QStringLiteral("pdftotext"),
                               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file.fileName(), QStringLiteral("-")});
        QVERIFY(!m_text.isEmpty());
    }

    void holdsTheChapters_data()
    {
        QTest::addColumn<QString>("title");
        for (const char *title : {"Quvexa 使用手册", "开始页与工程", "登录与账户", "自动对齐与语音识别", "字幕编辑页面",
                                  "重叠处理与边界时间调整", "导出字幕：格式与编码", "批量任务页面", "视频压制页面",
                                  "本地模拟服务：试用本软件"})
            QTest::addRow("%s", title) << QString::fromUtf8(title);
    }
    void holdsTheChapters()
    {
        QFETCH(QString, title);
        // Searched in the text as extracted, white space included, so a title has to stand
        // unbroken on one line of the output.
        QVERIFY2(m_text.contains(title), qPrintable(title));
    }

    void describesWhatTheProgramDoes_data()
    {
        QTest::addColumn<QString>("said");    // must be in the manual
        QTest::addColumn<QString>("unsaid");  // must not be: the program does otherwise
        QTest::addRow("registration page") << "在网页上填写用户名、密码和电子邮箱" << "手机号";
        QTest::addRow("consumption record") << "点击窗口中的“查看消费记录”按钮" << "以及使用历史";
        QTest::addRow("no saved presets") << "配置是H.264的编码档次" << "我的预设";
        QTest::addRow("seeking on the ruler") << "点击波形上方的时间刻度" << "点击波形，播放位置移到点击处";
        QTest::addRow("stand-in payment page") << "只说明它不收取费用" << "模拟服务没有付款页面";
        QTest::addRow("UTF-8 for the chosen file") << "以UTF-8编码写入刚才选择的文件" << "请选择UTF-8编码";
    }
    // pdftotext breaks lines where the layout does: phrases are compared
    // without white space.
    void describesWhatTheProgramDoes()
    {
        QFETCH(QString, said);
        QFETCH(QString, unsaid);
        // Works on a copy, so m_text keeps its white space. The phrases in the table mustn't
        // contain any: an unsaid phrase with a space could never be found here, and its check
        // would pass whatever the manual said.
        const QString text = QString(m_text).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(text.contains(said), qPrintable(said));
        QVERIFY2(!text.contains(unsaid), qPrintable(unsaid));
    }

    void embedsTheChineseFont()
    {
        const QString fonts = popplerOutput(QStringLiteral("pdffonts"), {MoreOperate::manualPath()});
        const QStringList lines = fonts.split(QLatin1Char('\n')).filter(QStringLiteral("WenQuanYi"));
        // With no line naming the font, the loop below would check nothing and pass. An empty
        // result from popplerOutput ends here too.
        QVERIFY2(!lines.isEmpty(), qPrintable(fonts));
        for (const QString &line : lines)
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
    }

    void openManual_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("handler");
        QTest::addColumn<QString>("message");
        QTest::addRow("present") << true << QByteArray("open") << QString();
        QTest::addRow("missing") << false << QByteArray("open") << QStringLiteral("找不到操作手册：%1");
        // The catcher is registered with a slot name it doesn't have, so Qt can't deliver the URL
        // although the file is there.
        QTest::addRow("viewer fails") << true << QByteArray("noSuchSlot") << QStringLiteral("无法打开操作手册：%1");
    }
    void openManual()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, handler);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("[QuvexaV3.0] 使用手册.pdf"));
        // An empty file is enough, since the rows differ just in whether it exists.
        if (present) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        FakeDialogs fake;
        UrlCatcher catcher;
        // The handler is registered for the whole process while catcher lives just in this
        // function, so it is removed right after the call.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, handler.constData());
        MoreOperate::openManual(path);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        const QStringList expected = message.isEmpty() ? QStringList() : QStringList{message.arg(path)};
        QCOMPARE(fake.questionTexts(), expected);
        // A URL is expected for the first row alone. With the file missing the handler would work,
        // yet it must not be asked.
        QCOMPARE(catcher.urls, handler == "open" && present ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>());
    }
};

QTEST_MAIN(TestManual)
#include "test_manual.moc"
