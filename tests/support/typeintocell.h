#pragma once

#include "windowactivation.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

// Types text into a cell of the subtitle table as the user does: a click on
// the cell, F2, the keys, Return; waits until the cell shows it.
inline void typeIntoCell(QTableWidget *cells, int row, int column, const QString &text)
{
    QVERIFY(activateForKeys(cells));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(row, column)).center());
    QTest::keyClick(cells, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on Return through a queued call.
    QTRY_COMPARE(cells->item(row, column)->text(), text);
}
