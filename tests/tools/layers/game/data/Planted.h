#pragma once
#include "game/app/Top.h"
#include "game/data/Kept.h"
