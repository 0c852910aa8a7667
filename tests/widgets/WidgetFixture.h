/*
 * Provides a widget that records the events it receives as text, and a helper that lists a
 * container's children by name. Several widgets can share one log, so it shows the order of events
 * across them. The widgets do not own the log, and it has to outlive their last event.
 */
#pragma once
#include <string>
#include <vector>

#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace LumoTest {

// A widget that writes every handler call into a shared log as "name:Event args".
class LogWidget : public Lumo::Widget
{
public:
    // Position and size are assigned straight to the fields, without a call to Resize.
    LogWidget(std::string name, std::vector<std::string>* log, int x = 0, int y = 0, int w = 0, int h = 0)
        : mName(std::move(name)), mLog(log)
    {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }

    using Lumo::Widget::MouseDown;
    using Lumo::Widget::MouseUp;

    void Update() override
    {
        Lumo::Widget::Update();
        Add("Update");
        // The hook runs after the base update and the log entry, so it sees the widget with that
        // update done.
        if (mOnUpdate)
            mOnUpdate(this);
    }
    void MouseEnter() override { Add("Enter"); }
    void MouseLeave() override { Add("Leave"); }
    void MouseMove(int x, int y) override { Add("Move " + Pos(x, y)); }
    void MouseDown(int x, int y, int button, int count) override
    {
        Add("Down " + Pos(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override
    {
        Add("Up " + Pos(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseDrag(int x, int y) override { Add("Drag " + Pos(x, y)); }
    void MouseWheel(int delta) override { Add("Wheel " + std::to_string(delta)); }
    // Logged as a number, so control characters stay readable: a tab appears as "Char 9".
    void KeyChar(char c) override { Add("Char " + std::to_string(static_cast<int>(c))); }
    void KeyDown(int key) override
    {
        Add("KeyDown " + std::to_string(key));
        // The entry is written first, so anything the base handler sets off is logged after the
        // key that caused it.
        Lumo::Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Add("KeyUp " + std::to_string(key)); }
    void GotFocus() override
    {
        Lumo::Widget::GotFocus();
        Add("GotFocus");
    }
    void LostFocus() override
    {
        Lumo::Widget::LostFocus();
        Add("LostFocus");
    }
    // Points inside mHole do not count as part of the widget, which lets a test make a gap in its
    // area.
    bool IsPointVisible(int x, int y) override { return !mHole.Contains(x, y); }

    // A plain function pointer, so a lambda with captures cannot be assigned. The hook gets the
    // widget as its argument instead.
    void (*mOnUpdate)(LogWidget*) = nullptr;
    Lumo::Rect mHole;
    std::string mName;

private:
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Add(const std::string& event)
    {
        if (mLog != nullptr)
            mLog->push_back(mName + ":" + event);
    }

    std::vector<std::string>* mLog;
};

// Names of a container's children in list order.
inline std::string ChildNames(Lumo::WidgetContainer& container)
{
    std::string out;
    for (Lumo::Widget* child : container.mChildren) {
        if (!out.empty())
            out += ",";
        out += static_cast<LogWidget*>(child)->mName;
    }
    return out;
}

} // namespace LumoTest
