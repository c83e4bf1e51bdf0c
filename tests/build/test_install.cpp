// Installs the build into a temporary prefix and checks that what a Linux
// desktop expects is there and that the installed program starts.
#include "loopback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// initTestCase installs once into m_prefix, and the other tests only look at or use that tree. If
// the installation fails, Qt Test skips them all.
class TestInstall final : public QObject
{
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes.
    QTemporaryDir m_prefix;

    // The install folders must be relative to the prefix: QTemporaryDir gives back an empty path
    // for an absolute one.
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

    // Returns an empty string on success, otherwise the command line and its output, ready to be
    // the message of a QVERIFY2.
    static QString run(const QString &program, const QStringList &args,
                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        // waitForFinished is also false when the program cannot be started. The exit status is
        // asked before the exit code, because the code means nothing after a crash.
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return QStringLiteral("failed: ") + program + QLatin1Char(' ') + args.join(QLatin1Char(' '))
                + QLatin1Char('\n') + QString::fromLocal8Bit(process.readAll());
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const QString error = run(QStringLiteral(QUVEXA_CMAKE_COMMAND),
                                  {QStringLiteral("--install"), QStringLiteral(QUVEXA_BINARY_DIR),
                                   QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void installedFiles_data()
    {
        // The folder names come from the build's own settings, so the test follows a library
        // folder such as lib64 without a change.
        const QString bin = QStringLiteral(QUVEXA_INSTALL_BINDIR "/");
        const QString lib = QStringLiteral(QUVEXA_INSTALL_LIBDIR "/");
        const QString data = QStringLiteral(QUVEXA_INSTALL_DATADIR "/");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::addRow("program") << bin + QStringLiteral("quvexa") << true;
        QTest::addRow("updater") << bin + QStringLiteral("quvexa-updater") << true;
        QTest::addRow("stand-in") << bin + QStringLiteral("quvexa-standin") << true;
        QTest::addRow("library") << lib + QStringLiteral("libquvexasvc.so") << false;
        QTest::addRow("header") << QStringLiteral(QUVEXA_INSTALL_INCLUDEDIR "/quvexasvc.h") << false;
        QTest::addRow("pkg-config") << lib + QStringLiteral("pkgconfig/quvexasvc.pc") << false;
        QTest::addRow("desktop entry") << data + QStringLiteral("applications/quvexa.desktop") << false;
        QTest::addRow("icon") << data + QStringLiteral("icons/hicolor/256x256/apps/quvexa.png") << false;
        QTest::addRow("manual") << data + QStringLiteral("quvexa/[QuvexaV3.0] 使用手册.pdf") << false;
    }

    void installedFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        // Compared in both directions: a program without its execute permission fails, and so does
        // a data file or library that has one.
        QCOMPARE(info.isExecutable(), executable);
    }

    // A plain C program builds against the installed library through pkg-config alone.
    void libraryThroughPkgConfig()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // pkg-config searches this path before its default folders, so the installed file is found
        // ahead of one that the system may have.
        env.insert(QStringLiteral("PKG_CONFIG_PATH"), installed(QStringLiteral(QUVEXA_INSTALL_LIBDIR "/pkgconfig")));
        QProcess pkgConfig;
        pkgConfig.setProcessEnvironment(env);
        pkgConfig.start(QStringLiteral("pkg-config"),
                        {QStringLiteral("--cflags"), QStringLiteral("--libs"), QStringLiteral("quvexasvc")});
        QVERIFY(pkgConfig.waitForFinished());
        // A package that is not found gives a non-zero exit code; without this check the compiler
        // would run without the flags and fail with a less clear message.
        QCOMPARE(pkgConfig.exitCode(), 0);
        // The output ends in a line break, which would otherwise leave an empty last argument for
        // the compiler.
        QStringList args = QString::fromLocal8Bit(pkgConfig.readAllStandardOutput())
                               .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QTemporaryDir out;
        const QString program = out.filePath(QStringLiteral("linkonly"));
        // The source stands before the library flags because a linker that works in order may drop
        // a library nothing has asked for yet. The sanitizer flags are added since a library built
        // with them needs the same runtime in the program.
        args = QStringList{QStringLiteral(QUVEXA_SOURCE_DIR "/tests/svc/linkonly.c"), QStringLiteral("-o"), program}
            + args + QString::fromLatin1(QUVEXA_SANITIZE_FLAGS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString error = run(QStringLiteral(QUVEXA_C_COMPILER), args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The temporary prefix is not among the loader's usual folders, so this plain program has
        // to be told where the library is.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), installed(QStringLiteral(QUVEXA_INSTALL_LIBDIR)));
        error = run(program, {}, env);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The installed program finds its library and starts its window.
    void installedProgramStarts()
    {
        // Settings and temporary files of the started program go here, which keeps the user's own
        // out of the test.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        // The services at a port of this test that refuses connections, not the machine's.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("appdata/Quvexa")));
        // A refused connection fails at once, so the program does not sit waiting for an answer
        // during the test.
        const QByteArray port = QByteArray::number(closedPort());
        QFile config(home.filePath(QStringLiteral("appdata/Quvexa/Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[BaseSet]\nServicePort=" + port + "\nRedeemPort=" + port + "\nUpdatePort=" + port + "\n");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program's settings folder is redirected to the one that holds the Config.ini written
        // above.
        env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
        // This folder is empty before the start, so anything that appears in it is a sign of the
        // program's progress.
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        // The offscreen platform lets the program open its window on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Unlike the linkonly program, the installed one must find its library by itself; a path
        // inherited from the caller would hide a missing search path.
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed(QStringLiteral(QUVEXA_INSTALL_BINDIR "/quvexa")), QStringList());
        QVERIFY(program.waitForStarted());
        // The work folder is made just before the window.
        const QDir tmp(home.filePath(QStringLiteral("tmp")));
        // An early exit ends the wait too, so a program that crashes at once does not use up the
        // 60 s; the state check below then fails.
        QTRY_VERIFY_WITH_TIMEOUT(!tmp.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                     || program.state() == QProcess::NotRunning,
                                 60000);
        // The folder appears before the window does, so another second is given for a failure
        // while the window is being made.
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);
        // On Linux this sends SIGTERM. The program has to end within 10 s, but its exit code is
        // not checked.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    void cleanupTestCase() {}
};

// The test itself needs no display; only the program it starts opens a window, on its own platform
// setting.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
