// The question a save asks when the paper's files were saved by another window or program since
// this window read or last saved them: write over them, save under another name, or cancel. It
// has the form of the file-in-use dialog: a message with its icon over three buttons.
#pragma once

#include "dialogs/value_dialog.h"

#include <string>

// Template 464: "上書き保存" ends with kOverwrite, "名前を付けて保存" (also Enter) with kSaveAs,
// "ｷｬﾝｾﾙ", Escape and the close box with IDCANCEL. The caption and the message are the caller's.
class CPaperChangedDlg : public CValueDialog {
public:
    static constexpr int kSaveAs = 1;
    static constexpr int kOverwrite = 1316;
    static constexpr int kMessage = 1309;
    static constexpr int kIcon = 1312;

    explicit CPaperChangedDlg(QWidget* parent);
    // kOverwrite, kSaveAs or IDCANCEL.
    int DoModal() { return exec(); }

    std::u16string m_strCaption;
    std::u16string m_strMessage;

protected:
    void OnInitDialog() override;
    void OnOK() override { done(kSaveAs); }
};
