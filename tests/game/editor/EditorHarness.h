#pragma once
#include <memory>
#include <vector>

#include "EditorFolder.h"
#include "game/StandIns.h"
#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/editor/LevelEditor.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include "game/physics/Poly.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

namespace LumoTest {

// A Board with its level editor shown in a widget manager the size of the window, working in a folder of
// its own. Input goes through the manager, as the window would give it.
class EditorHarness
{
public:
    EditorHarness()
    {
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        Manager().Resize(Lumo::Rect(0, 0, 800, 600), Lumo::Rect(0, 0, 800, 600));
        Lumo::InstallLevelEditorFactory();
        mBoard = std::make_unique<Lumo::Board>(LumoTest::NoServices(), LumoTest::NoDialogs());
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

    // Pegs, an obstacle, a square, a line, a hole and a brick, two of them selected, snapping on with
    // a grid of 20 and a rubber band being dragged; answers the current peg.
    Lumo::PhysObj* BuildFixtureLevel()
    {
        Lumo::PhysObj* peg = AddRound(120, 140);
        AddRound(180, 140, 2);
        AddRound(240, 140, 0, 20.0f);
        Lumo::RefPtr<Lumo::Poly> square(new Lumo::Poly(300.0f, 120.0f, 40.0f, 40.0f));
        mEditor->AddToBoard(square.Get());
        Lumo::RefPtr<Lumo::Line> line(new Lumo::Line());
        line->Init(100.0f, 300.0f, 260.0f, 360.0f);
        mEditor->AddToBoard(line.Get());
        Lumo::RefPtr<Lumo::Hole> hole(new Lumo::Hole());
        hole->mSolidColor = 0xFF00;
        hole->SetPosition(420.0f, 320.0f);
        mEditor->AddToBoard(hole.Get());
        MoveTo(450, 200);
        Type('b');
        Click(450, 200);
        Hold(Lumo::KEYCODE_SHIFT);
        Click(120, 140);
        Let(Lumo::KEYCODE_SHIFT);
        Type('g');
        mEditor->mGridWidth = mEditor->mGridHeight = 20;
        Hold(Lumo::KEYCODE_SHIFT);
        Press(500, 420);
        Let(Lumo::KEYCODE_SHIFT);
        DragTo(560, 470);
        return peg;
    }

private:
    EditorFolder mFolder;
    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::Board> mBoard;
    Lumo::LevelEditor* mEditor = nullptr;
};

} // namespace LumoTest
