/*
 * Checks that texts owned by Qt come out in Chinese after installQtTranslations() has run. Qt Test
 * calls initTestCase() first, and the other tests rely on the catalogues it installs. Two
 * data-driven tests read button and label texts from real widgets, and the last two ask
 * QCoreApplication::translate() directly.
 */
#include "qttranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Qt's own dialogs and buttons speak Chinese once the catalogues are in.
class TestQtTranslations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here stops the run, since Qt Test skips the test functions when initTestCase()
        // fails.
        QCOMPARE(installQtTranslations(), 2);
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::addRow("ok") << int(QDialogButtonBox::Ok) << QStringLiteral("确定");
        QTest::addRow("cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("取消");
        QTest::addRow("save") << int(QDialogButtonBox::Save) << QStringLiteral("保存");
        QTest::addRow("open") << int(QDialogButtonBox::Open) << QStringLiteral("打开");
        // The ampersand marks the shortcut key and is part of what text() returns.
        QTest::addRow("yes") << int(QDialogButtonBox::Yes) << QStringLiteral("是(&Y)");
    }
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto standard = QDialogButtonBox::StandardButton(button);
        QDialogButtonBox box(standard);
        QCOMPARE(box.button(standard)->text(), text);
    }

    void fileDialog_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("accept");
        QTest::addRow("open") << int(QFileDialog::AcceptOpen) << QStringLiteral("打开(&O)");
        QTest::addRow("save") << int(QFileDialog::AcceptSave) << QStringLiteral("保存(&S)");
    }
    void fileDialog()
    {
        QFETCH(int, mode);
        QFETCH(QString, accept);
        QFileDialog dialog;
        // The labels and the button box can be found as child widgets only in Qt's own dialog, not
        // in a native one.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList texts;
        for (const QAbstractButton *b : buttons->buttons())
            texts << b->text();
        QCOMPARE(texts.size(), 2);
        // Searching the list keeps the test independent of button order.
        QVERIFY(texts.contains(accept));
        QVERIFY(texts.contains(QStringLiteral("取消")));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("查找范围："));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileTypeLabel"))->text(), QStringLiteral("文件类型："));
    }

    void overwriteQuestion()
    {
        // Context and source text form the lookup key, so both must match Qt's wording exactly,
        // line break included. Without a match translate() returns the English text.
        const QString text =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
        QCOMPARE(text.arg(QStringLiteral("a.srt")), QStringLiteral("a.srt 已存在。\n您想要替换它吗？"));
    }

    void mediaTexts()
    {
        QCOMPARE(QCoreApplication::translate("QMediaPlayer", "The QMediaPlayer object does not have a valid service"),
                 QStringLiteral("QMediaPlayer 对象没有有效的服务"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "test_qttranslations.moc"
