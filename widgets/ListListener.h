#pragma once

namespace Lumo {

// Told about clicks, closing and the hilite line of a list.
class ListListener
{
public:
    virtual void ListClicked(int, int, int) {}
    virtual void ListClosed(int) {}
    virtual void ListHiliteChanged(int, int, int) {}

protected:
    ~ListListener() = default;
};

} // namespace Lumo
