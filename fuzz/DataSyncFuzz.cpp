// Any byte string as a DataSync stream of counted objects, containers and texts: reading must end in
// success or DataReaderException, without a fault, a leak or an allocation the data cannot justify.
#include "foundation/DataSync.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace Lumo;

class Path : public RefCount
{
public:
    void SyncState(DataSync& s)
    {
        s.SyncVector(mPoints);
        s.SyncString(mName);
    }
    std::vector<std::pair<float, float>> mPoints;
    std::string mName;
};

class Piece;
std::set<Piece*> gLivePieces;

class Piece : public RefCount
{
public:
    Piece() { gLivePieces.insert(this); }
    ~Piece() override { gLivePieces.erase(this); }
    virtual int GetType() const { return 1; }
    virtual void SyncState(DataSync& s)
    {
        bool hasPath = mPath.Get() != nullptr;
        s.SyncBool(hasPath);
        s.SyncBool(mLit);
        s.ResetBits();
        if (hasPath)
            s.SyncRefPtr(mPath);
        s.SyncRefPtr<Maker>(mLink);
        s.SyncMap(mCounts);
    }
    static Piece* Create(int type);
    using Maker = SyncFactory<Piece, &Piece::Create>;

    bool mLit = false;
    RefPtr<Path> mPath;
    RefPtr<Piece> mLink; // may point back at itself or an ancestor: cycles are broken after each run
    std::map<int, int> mCounts;
};

class Round : public Piece
{
public:
    int GetType() const override { return 4; }
    void SyncState(DataSync& s) override
    {
        Piece::SyncState(s);
        s.SyncDouble(mSpeed);
        s.SyncSet(mTags);
    }
    double mSpeed = 0;
    std::set<std::string> mTags;
};

Piece* Piece::Create(int type)
{
    return type == 4 ? new Round() : new Piece();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::list<RefPtr<Piece>> pieces;
    std::vector<std::string> names;
    try {
        DataSync sync;
        sync.ReadFromMemory(data, size, false);
        int version = 0;
        sync.SyncLong(version);
        sync.SyncRefPtrList<Piece::Maker>(pieces);
        sync.SyncVectorUnlimited(names);
        sync.ResolveFixups();
    } catch (const DataReaderException&) {
    }
    pieces.clear();
    // A piece nobody holds was leaked by the reader; pieces kept alive only by a cycle of links are the
    // objects' own affair: cut the links and everything read must go.
    std::vector<RefPtr<Piece>> alive;
    for (Piece* p : gLivePieces) {
        if (p->GetRefCount() <= 0)
            __builtin_trap();
        alive.emplace_back(p);
    }
    for (RefPtr<Piece>& p : alive)
        p->mLink = nullptr;
    alive.clear();
    if (!gLivePieces.empty())
        __builtin_trap();
    return 0;
}
