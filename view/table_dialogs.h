// ITableDialogs: the size and format dialogs of the matrix template and of tables, answered by
// the window code or a test.
#pragma once

class ITableDialogs {
public:
    virtual ~ITableDialogs() = default;
    // The matrix size, opened with the rows and columns given; false on cancel.
    virtual bool AskMatrixSize(int* rows, int* columns) = 0;
    // The size of a new table, opened with the rows and columns given; false on cancel.
    virtual bool AskTableSize(int* rows, int* columns) = 0;
    // The table format, opened with the frame flag and line width given; false on cancel.
    virtual bool AskTableFormat(int* frame, int* width) = 0;
};
