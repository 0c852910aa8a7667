#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/DataSync.h"
#include "foundation/RefPtr.h"
#include "game/physics/Ball.h"
#include "game/physics/EditValObj.h"
#include "game/physics/Mover.h"
#include "game/physics/Line.h"
#include "game/physics/PhysObj.h"
#include "game/physics/PhysObjFactory.h"

namespace PhysTest {

using Bytes = std::vector<uint8_t>;

using PurposeScope = Lumo::SyncPurposeScope;

// A fixed round peg and a wall segment, the fixtures most collision cases stand on.
inline Lumo::RefPtr<Lumo::Ball> Peg(float x, float y, float r = 10.0f)
{
    Lumo::RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
    peg->SetRadius(r);
    peg->SetPosition(x, y);
    return peg;
}

inline Lumo::RefPtr<Lumo::Line> Segment(float x1, float y1, float x2, float y2)
{
    Lumo::RefPtr<Lumo::Line> line(new Lumo::Line());
    line->Init(x1, y1, x2, y2);
    return line;
}

inline std::string Hex(const Bytes& bytes)
{
    std::string text;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        text += buf;
    }
    return text;
}

// Any record routine run on a writer at a version.
template <class F> Bytes WriteWith(int version, F&& body)
{
    Lumo::DataSync sync;
    Lumo::DataWriter* writer = sync.WriteToMemory(32);
    sync.SetVersion(version);
    body(sync);
    writer->FlushBits();
    return Bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
}

template <class F> void ReadWith(const Bytes& bytes, int version, F&& body)
{
    Lumo::DataSync sync;
    sync.ReadFromMemory(bytes.data(), bytes.size(), false);
    sync.SetVersion(version);
    body(sync);
}

// A level-object reference as a level file holds it: 01000000, the type id, the record.
// Puts the object on a sideways path of radius 80 and moves it off the path's centre; returns where the
// path has it now.
inline Lumo::Vector2 OffCentreOnPath(Lumo::PhysObj* object)
{
    Lumo::EditVal v(2);
    Lumo::EditValObj::SetEditVal(object, "mover_type", v, true);
    v.SetNumber(80);
    Lumo::EditValObj::SetEditVal(object, "mover_radius", v, true);
    object->SetMoverStep(30);
    return object->GetMover()->mCurrent;
}

inline Bytes WriteObject(Lumo::PhysObj* object, int version = 82)
{
    return WriteWith(version, [&](Lumo::DataSync& sync) { sync.SyncPointer<Lumo::PhysObjMaker>(object); });
}

inline Lumo::RefPtr<Lumo::PhysObj> ReadObject(const Bytes& bytes, int version = 82)
{
    Lumo::RefPtr<Lumo::PhysObj> result;
    ReadWith(bytes, version, [&](Lumo::DataSync& sync) { sync.SyncRefPtr<Lumo::PhysObjMaker>(result); });
    return result;
}

inline Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != '|')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace PhysTest
