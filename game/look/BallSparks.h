#pragma once
#include <cstdint>
#include <vector>

namespace Lumo {

class Graphics;

// Up to three animated lightning sparks around a point (a ball, a peg, the bucket). A negative angle plays
// the spark's cells backwards. Its random numbers are the drawing-only ones.
class BallSparks
{
public:
    static constexpr int MAX_SPARKS = 3;

    struct Spark
    {
        float angle;
        int32_t age;
    };

    // Ages the sparks, and with the add flag sometimes starts one.
    void Update(bool add);
    void Draw(Graphics& g, float x, float y);

    int32_t mFrameLife = 40;
    float mScale = 1.0f;
    std::vector<Spark> mSparks;
};

} // namespace Lumo
