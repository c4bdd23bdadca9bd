// The shell's requests answered with Qt windows: Qt's own dialogs speak Japanese, nothing waits
// where nobody can answer, the file dialog starts on the filter the request names, and the print
// dialog starts on the printer while proposing the paper's PDF for a print into a file.
#include "ui/shell_widgets.h"

#include "platform/shell.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <iostream>

TEST(ShellWidgets, QtsOwnDialogsAndButtonsSpeakJapanese)
{
    QTranslator* translator = InstallQtTranslations();
    ASSERT_NE(translator, nullptr) << "Qt's Japanese translations are not installed";
    struct Case {
        const char* context;
        const char* english;
    } const cases[] = {
        {"QFileDialog", "Look in:"},
        {"QFileDialog", "File &name:"},
        {"QPlatformTheme", "Cancel"},
        {"QPlatformTheme", "Save"},
    };
    for (const Case& c : cases) {
        const QString shown = QCoreApplication::translate(c.context, c.english);
        EXPECT_NE(shown, QString::fromLatin1(c.english)) << c.context << " " << c.english;
    }
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(ShellWidgets, NothingWaitsWhereNobodyCanSeeAWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    // Should a box open anyway, it is closed after a while so the test fails instead of hanging.
    bool hadToClose = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&hadToClose] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            hadToClose = true;
            box->close();
        }
    });
    guard.start(2000);
    InstallWidgetShell(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShellMessageBox(u"再検索用ＤＬＬが見つかりません。", u"Tarsel", MB_OK), IDOK);
    EXPECT_EQ(ShellMessageBox(u"変更を保存しますか?", u"Tarsel", MB_YESNOCANCEL), IDCANCEL);
    const std::string errors = testing::internal::GetCapturedStderr();
    SetShellHandler({});
    EXPECT_FALSE(hadToClose);
    EXPECT_NE(errors.find("再検索用ＤＬＬが見つかりません。"), std::string::npos);
}

namespace {

// The problem editor's Save As request for the file, starting on the filter given.
SHELL_REQUEST SaveAsRequest(const std::string& file, int filterIndex)
{
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::SaveFile;
    request.title = u"名前を付けて保存";
    request.file = file;
    request.defaultExtension = "qns";
    request.filters = {{u"プリントファイル(*.qns)", "*.qns"},
                       {u"HTMLファイル(*.htm)", "*.htm"},
                       {u"テキストファイル(*.txt)", "*.txt"},
                       {u"XMLプリントファイル(*.xml)", "*.xml"},
                       {u"すべてのファイル (*.*)", "*.*"}};
    request.filterIndex = filterIndex;
    return request;
}

}  // namespace

TEST(ShellWidgets, TheFileDialogStartsOnTheRequestsFilterAndItsExtension)
{
    SHELL_REQUEST request = SaveAsRequest("paper.xml", 4);
    QString startFilter, startSuffix;
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        startFilter = dialog->selectedNameFilter();
        startSuffix = dialog->defaultSuffix();
        offered = dialog->nameFilters();
        // A picture to look at, beside the test program.
        const QString path = QCoreApplication::applicationDirPath() + "/editor_save_as_dialog.png";
        if (dialog->grab().toImage().save(path))
            std::cout << "[ picture  ] " << path.toStdString() << std::endl;
        dialog->reject();
    });
    EXPECT_EQ(AnswerWithWindows(nullptr, request), IDCANCEL);
    EXPECT_EQ(offered.size(), 5);
    EXPECT_EQ(startFilter, QString::fromUtf16(u"XMLプリントファイル(*.xml)"));
    EXPECT_EQ(startSuffix, "xml");
}

// Choosing each type of Save As in the dialog, as a person does with the keyboard, gives the name
// that type's ending; すべてのファイル (*.*), which writes a package, gives it the package's ending
// rather than "*", and the name chosen is one a save takes.
TEST(ShellWidgets, EachTypeChosenInTheFileDialogGivesTheNameAnEndingThatSaves)
{
    QTemporaryDir folder;
    SHELL_REQUEST request = SaveAsRequest(folder.filePath("vertical_sample.qns").toStdString(), 1);
    QStringList names;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* types = dialog != nullptr ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
        auto* field = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (types == nullptr || field == nullptr) {
            if (dialog != nullptr)
                dialog->reject();
            return;
        }
        names << field->text();
        for (int type = 1; type < types->count(); ++type) {
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
            names << field->text();
        }
        static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as its Save button
    });
    EXPECT_EQ(AnswerWithWindows(nullptr, request), IDOK);
    EXPECT_EQ(names, (QStringList{"vertical_sample.qns", "vertical_sample.htm", "vertical_sample.txt",
                                  "vertical_sample.xml", "vertical_sample.qns"}));
    EXPECT_EQ(request.filterIndex, 5);
    EXPECT_EQ(request.file, folder.filePath("vertical_sample.qns").toStdString());
}

// The print dialog starts on its first entry, the printer when one is installed (none is here:
// the file's entry is then the only one), and proposes the request's file for a print into a
// file; a name without folder lies in the home folder.
TEST(ShellWidgets, ThePrintDialogStartsOnThePrinterAndProposesTheRequestsFile)
{
    QTemporaryDir folder;
    const QString paperPdf = folder.filePath(QString::fromUtf16(u"小テスト.pdf"));
    const struct {
        std::string file;
        QString proposed;
        bool choose;
    } cases[] = {
        {paperPdf.toStdString(), paperPdf, true},
        {"無題.pdf", QDir::home().filePath(QString::fromUtf16(u"無題.pdf")), false},
    };
    for (const auto& c : cases) {
        SHELL_REQUEST request;
        request.kind = ShellRequestKind::Print;
        request.maxPage = 2;
        request.file = c.file;
        int startEntry = -1;
        QString shownFile;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (printers == nullptr || field == nullptr) {
                dialog->reject();
                return;
            }
            startEntry = printers->currentIndex();
            shownFile = field->text();
            const QString path = QCoreApplication::applicationDirPath() + "/editor_print_dialog.png";
            if (c.choose && dialog->grab().toImage().save(path))
                std::cout << "[ picture  ] " << path.toStdString() << std::endl;
            printers->setCurrentIndex(printers->count() - 1);
            if (c.choose)
                dialog->accept();
            else
                dialog->reject();
        });
        EXPECT_EQ(AnswerWithWindows(nullptr, request), c.choose ? IDOK : IDCANCEL) << c.file;
        EXPECT_EQ(startEntry, 0) << c.file;
        EXPECT_EQ(shownFile, c.proposed) << c.file;
        if (c.choose) {
            EXPECT_EQ(QString::fromStdString(request.file), c.proposed);
        }
    }
}
