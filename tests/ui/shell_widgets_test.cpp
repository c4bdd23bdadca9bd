// The shell's answers with windows: a document handed to the desktop counts as shown only when a
// program for its type took it.
#include "ui/shell_widgets.h"

#include "platform/shell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ShellWidgets, ADocumentNoDesktopProgramTakesIsNotReportedAsShown)
{
    QTemporaryDir folder;
    // A file of a type nothing on the desktop opens.
    const QString file = folder.filePath("paper.qnunknown");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(64, '\x01'));
    out.close();
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::OpenDocument;
    request.file = file.toStdString();
    EXPECT_EQ(AnswerWithWindows(nullptr, request), IDCANCEL);
    // Nor a file that is not there.
    request.file = folder.filePath("missing.docx").toStdString();
    EXPECT_EQ(AnswerWithWindows(nullptr, request), IDCANCEL);
}
