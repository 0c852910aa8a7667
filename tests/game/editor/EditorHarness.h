#pragma once
#include <memory>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/editor/LevelEditor.h"
#include "game/physics/Ball.h"
#include "game/physics/PegInfo.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

namespace LumoTest {

// A Board with its level editor shown in a widget manager the size of the window. Input goes through
// the manager, as the window would give it.
class EditorHarness
{
public:
    EditorHarness()
    {
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        Manager().Resize(Lumo::Rect(0, 0, 800, 600), Lumo::Rect(0, 0, 800, 600));
        Lumo::InstallLevelEditorFactory();
        mBoard = std::make_unique<Lumo::Board>(nullptr, nullptr);
        Lumo::Board::SetEditorFactory(nullptr);
        mEditor = dynamic_cast<Lumo::LevelEditor*>(&mBoard->Editor());
        mEditor->Resize(0, 0, 800, 600);
        Manager().AddWidget(mEditor);
        Manager().SetFocus(mEditor);
    }
    ~EditorHarness()
    {
        if (mEditor->mManager != nullptr)
            Manager().RemoveWidget(mEditor);
        mBoard.reset();
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }
    Lumo::LevelEditor& Editor() { return *mEditor; }
    Lumo::Board& GetBoard() { return *mBoard; }

    void MoveTo(int x, int y) { Manager().MouseMove(x, y); }
    // A press and release at a window point; a negative count is the right button.
    void Click(int x, int y, int count = 1)
    {
        MoveTo(x, y);
        Manager().MouseDown(x, y, count);
        Manager().MouseUp(x, y, count);
    }
    void Press(int x, int y, int count = 1)
    {
        MoveTo(x, y);
        Manager().MouseDown(x, y, count);
    }
    void DragTo(int x, int y) { Manager().MouseMove(x, y); }
    void Release(int x, int y, int count = 1) { Manager().MouseUp(x, y, count); }
    void Hold(int key) { Manager().KeyDown(key); }
    void Let(int key) { Manager().KeyUp(key); }
    // A typed character, with Shift held for capitals as a keyboard would.
    void Type(char c)
    {
        const bool shift = c >= 'A' && c <= 'Z';
        if (shift)
            Hold(Lumo::KEYCODE_SHIFT);
        Manager().KeyChar(c);
        if (shift)
            Let(Lumo::KEYCODE_SHIFT);
    }
    void Key(int key)
    {
        Manager().KeyDown(key);
        Manager().KeyUp(key);
    }
    void Wheel(int delta) { Manager().MouseWheel(delta); }
    void UpdateOnce() { Manager().UpdateFrame(); }

    // A circular peg (type 1) or, with pegType 0, a plain circular obstacle, added as the editor adds.
    Lumo::PhysObj* AddRound(float x, float y, int pegType = 1, float radius = 10.0f)
    {
        Lumo::RefPtr<Lumo::Ball> ball(new Lumo::Ball(true));
        ball->SetRadius(radius);
        ball->SetPosition(x, y);
        if (pegType != 0) {
            ball->SetPeg(true);
            ball->GetPeg()->mType = pegType;
        }
        mEditor->AddToBoard(ball.Get());
        return ball.Get();
    }
    std::vector<Lumo::PhysObj*> List() const
    {
        std::vector<Lumo::PhysObj*> out;
        for (const auto& object : mBoard->Objects())
            out.push_back(object.Get());
        return out;
    }
    Lumo::LumoAppBase& App() { return mApp; }

private:
    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::Board> mBoard;
    Lumo::LevelEditor* mEditor = nullptr;
};

} // namespace LumoTest
