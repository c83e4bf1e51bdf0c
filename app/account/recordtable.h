#pragma once

#include <QStringList>

class QTableWidget;

// The look shared by the account record tables: the given header labels,
// stretched sections, no row numbers, the grey scroll bar.
void setUpRecordTable(QTableWidget *table, const QStringList &labels);
// Puts one centred, fresh item per text into the given row.
void setRecordRow(QTableWidget *table, int row, const QStringList &texts);
