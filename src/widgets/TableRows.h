#pragma once
#include "kit/ui/TableView.h"

class QWidget;

// What a screen answers for the one table it is the data source and delegate of: its rows, each
// row's cell and height, and the agent choosing a row. Declared in the screen's class.
#define DROVEL_TABLE_ROWS                                                                          \
    int numberOfRows(kit::TableView &table, int section) override;                                 \
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;               \
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;               \
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

// The same for a table in sections, each under a header.
#define DROVEL_TABLE_SECTIONS                                                                      \
    int numberOfSections(kit::TableView &table) override;                                          \
    QWidget *viewForHeader(kit::TableView &table, int section) override;                           \
    double heightForHeader(kit::TableView &table, int section) override;
