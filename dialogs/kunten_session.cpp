/*
 * Runs the reading-mark dialog over one cell of the paper. Begin copies the paper's cell into the
 * dialog's editor and binds the dialog's afterEvent to RequestStep, which folds all events of one
 * loop pass into a single zero-delay Step. Step acts on the dialog's command. Through WriteBack it
 * swaps the edited cell into the paper in place of m_current, as one undo group handed to
 * pushUndo. Run wraps Begin and End around a nested QEventLoop, which a Step returning false or an
 * application quit stops; a quit is posted again once the dialog is gone.
 */
#include "dialogs/kunten_session.h"

#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/undo.h"
#include "platform/archive.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// A copy of a paper's cell whose boxes take the caret, for the editor.
std::unique_ptr<CEditKan> EditableCopy(const CEditKan& cell)
{
    auto copy = std::make_unique<CEditKan>();
    cell.CopyInto(copy.get());
    // The copy gets LockSubBoxes(0) for editing; WriteBack calls LockSubBoxes(1) on the edited
    // cell before it goes back into the paper.
    copy->LockSubBoxes(0);
    return copy;
}

// Returns the height of the base box's first inner node, made positive with abs because lfHeight
// may be negative (-24 gives 24). It returns -1 when the cell, the box or that node is missing, or
// when the node is not inside the box; Step takes -1 as the end of the run.
int BaseHeight(CEditKan* cell)
{
    CEditNode* box = cell != nullptr ? cell->GetBaseBox() : nullptr;
    CEditNode* base = box != nullptr ? box->GetFirstInner() : nullptr;
    if (base == nullptr || !box->IsAncestorOf(base))
        return -1;
    return std::abs(static_cast<int>(base->m_lf->lfHeight));
}

// Sees the quit request that the application gets while the dialog's loop runs.
class CQuitWatcher : public QObject {
public:
    explicit CQuitWatcher(CKuntenSession& session) : m_session(session) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            m_session.OnQuitRequested();
        // Returning false lets the quit event go on; the session only records it and stops its own
        // loop.
        return false;
    }

private:
    CKuntenSession& m_session;
};

}  // namespace

CKuntenSession::CKuntenSession(CEditKan* paperCell, const CDisplayMap& map, int baseHeight, int paletteShown,
                               std::function<void(std::unique_ptr<CUndoGroup>)> pushUndo,
                               std::function<void(CEditKan*, bool)> afterStep)
    : m_current(paperCell), m_map(map), m_baseHeight(baseHeight), m_paletteShown(paletteShown),
      m_pushUndo(std::move(pushUndo)), m_afterStep(std::move(afterStep))
{
}

CKuntenSession::~CKuntenSession()
{
    if (m_dialog)
        End();
}

bool CKuntenSession::Begin(QWidget* parent)
{
    if (m_current == nullptr)
        return false;
    m_dialog = std::make_unique<CKuntenDlg>();
    m_dialog->m_paletteShown = m_paletteShown;
    // On any failure the dialog is dropped again, so m_dialog holds a dialog only after a
    // successful Begin.
    if (!m_dialog->Create(parent)) {
        m_dialog.reset();
        return false;
    }
    CKuntenEditor& editor = m_dialog->Editor();
    editor.SetDisplayMap(m_map);
    editor.m_renderOptions = renderOptions;
    editor.SetScaleFromSize(m_baseHeight);
    try {
        m_dialog->LoadNode(EditableCopy(*m_current));
    } catch (const CArchiveException&) {
        m_dialog.reset();
        ReportKuntenStepFailure(kKuntenEditFailed);
        return false;
    } catch (const std::bad_alloc&) {
        m_dialog.reset();
        ReportKuntenStepFailure(kKuntenEditFailed);
        return false;
    }
    // This is bound only after the load succeeded; from here every event the dialog handles asks
    // for a step.
    m_dialog->afterEvent = [this] { RequestStep(); };
    m_dialog->show();
    m_dialog->SelectCurrentMarks();
    editor.SelectBaseCharacter();
    m_running = true;
    return true;
}

void CKuntenSession::RequestStep()
{
    // Many events may come in one pass of the loop: one step follows them.
    if (m_stepPending || !m_running)
        return;
    m_stepPending = true;
    // The dialog is the timer's context, so a step still pending when the dialog is destroyed
    // never runs.
    QTimer::singleShot(0, m_dialog.get(), [this] {
        m_stepPending = false;
        if (m_running && !Step() && m_loop != nullptr)
            m_loop->quit();
    });
}

CEditKan* CKuntenSession::SiblingCell(bool next) const
{
    // Siblings that are not kan cells are passed over; the result is nullptr when no kan cell lies
    // in that direction.
    for (CQNXMLNode* node = next ? m_current->GetNextSibling() : m_current->GetPrevSibling(); node != nullptr;
         node = next ? node->GetNextSibling() : node->GetPrevSibling()) {
        CEditNode* edit = CEditNode::FromNode(node);
        if (edit != nullptr && edit->IsKind(EditKind::kKan))
            return dynamic_cast<CEditKan*>(edit);
    }
    return nullptr;
}

void CKuntenSession::WriteBack(std::unique_ptr<CEditKan> edited, CEditNode* neighbour)
{
    CEditNode* parent = m_current->GetEditParent();
    if (!edited || parent == nullptr)
        return;
    // The index is taken before the removal, while the current cell is still a child; the edited
    // cell goes in at that same index.
    const int index = parent->IndexOfChild(m_current);
    auto group = std::make_unique<CUndoGroup>();
    CUndoAction* removal = group->RecordNodeEx(UndoCode::kRemoveAt, m_current, m_current, index, parent, 0, 0);
    if (removal == nullptr)
        return;
    removal->TakeOut();
    edited->LockSubBoxes(1);
    CEditKan* cell = edited.get();
    CUndoAction* insertion = group->RecordNodeEx(UndoCode::kInsertAt, cell, neighbour, index, parent, 0, 0);
    // If the insertion cannot be recorded or put back, the removal is undone. The paper then keeps
    // its old cell, and the group is dropped without reaching pushUndo.
    if (insertion == nullptr) {
        removal->PutBack();
        return;
    }
    insertion->Keep(std::move(edited));
    if (!insertion->PutBack()) {
        removal->PutBack();
        return;
    }
    // With no neighbour (close passes nullptr), the node now following the cell is recorded
    // instead.
    if (insertion->m_pSecondNode == nullptr)
        insertion->m_pSecondNode = CEditNode::FromNode(cell->GetNextSibling());
    m_current = cell;
    m_pushUndo(std::move(group));
}

bool CKuntenSession::Step()
{
    if (!m_running || !m_dialog)
        return false;
    bool goOn = true;
    try {
        const int height = BaseHeight(m_current);
        if (height < 0) {
            goOn = false;
        } else {
            CKuntenEditor& editor = m_dialog->Editor();
            // The editor shows its own copy of the cell, whose base size the manual sizes may
            // have changed since; the paper's cell keeps the old size until it is written back.
            const int shown = BaseHeight(editor.GetCurrentCell());
            // If the editor's copy has grown to 30 while the paper's cell still has 24, the scale
            // comes from 30. The paper's height is used when the copy has no base height.
            editor.SetScaleFromSize(shown > 0 ? shown : height);
            switch (m_dialog->m_command) {
            case KuntenCommand::kClose: {
                editor.ClearUndo();
                auto empty = std::make_unique<CEditKan>();
                empty->BuildEmpty(0);
                // LoadNode hands back the cell it held, which is the edited one; it is written
                // back while an empty cell takes its place in the dialog.
                WriteBack(m_dialog->LoadNode(std::move(empty)), nullptr);
                goOn = false;
                break;
            }
            case KuntenCommand::kCancel:
                goOn = false;
                break;
            case KuntenCommand::kPrevChar:
            case KuntenCommand::kNextChar:
                if (CEditKan* target = SiblingCell(m_dialog->m_command == KuntenCommand::kNextChar)) {
                    editor.ClearUndo();
                    // The target's copy goes in and the edited cell comes out. WriteBack set
                    // m_current to the written cell, so it is moved on to the target afterwards.
                    WriteBack(m_dialog->LoadNode(EditableCopy(*target)), target);
                    m_current = target;
                    editor.SelectBaseCharacter();
                    editor.Relayout();
                    editor.UpdateCursor(TRUE);
                }
                m_dialog->m_command = KuntenCommand::kNone;
                break;
            default:
                break;
            }
        }
    } catch (const CEditError&) {
        // A failed step leaves the paper as the last finished step left it.
        m_dialog->m_command = KuntenCommand::kNone;
        ReportKuntenStepFailure(kKuntenEditFailed);
    } catch (const CArchiveException&) {
        m_dialog->m_command = KuntenCommand::kNone;
        ReportKuntenStepFailure(kKuntenEditFailed);
    } catch (const std::bad_alloc&) {
        m_dialog->m_command = KuntenCommand::kNone;
        ReportKuntenStepFailure(kKuntenEditFailed);
    }
    // afterStep runs after every step, failed ones included; a repaint is asked for only when the
    // run goes on and the dialog reports a change.
    const bool repaint = m_dialog->CheckModified(true);
    if (m_afterStep)
        m_afterStep(m_current, goOn && repaint);
    if (!goOn)
        m_running = false;
    return goOn;
}

void CKuntenSession::OnQuitRequested()
{
    m_quit = true;
    m_running = false;
    if (m_loop != nullptr)
        m_loop->quit();
}

void CKuntenSession::End()
{
    if (!m_dialog)
        return;
    m_dialog->Editor().ClearUndo();
    m_paletteShown = m_dialog->m_paletteShown;
    // afterEvent is cleared before hiding, so no later dialog event asks for a step on a session
    // whose dialog is gone.
    m_dialog->afterEvent = nullptr;
    m_dialog->hide();
    m_dialog.reset();
    m_running = false;
}

void CKuntenSession::Run(QWidget* parent)
{
    if (!Begin(parent))
        return;
    CQuitWatcher watcher(*this);
    QCoreApplication::instance()->installEventFilter(&watcher);
    QEventLoop loop;
    m_loop = &loop;
    if (m_running)
        loop.exec();
    m_loop = nullptr;
    QCoreApplication::instance()->removeEventFilter(&watcher);
    End();
    // The quit is posted again only after End, when the dialog is already destroyed.
    if (m_quit) {
        // The loop took the request; the application's own loop must still see it.
        if (passQuitOn)
            passQuitOn();
        else
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    }
}
