// Preloaded into the game by GameRunBench: counts every frame the program hands to its window, through a
// renderer or through the window surface, into a counter file the bench reads while the game runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* gCounter;

static void Count(void)
{
    if (!gCounter) {
        const char* path = getenv("LUMO_BENCH_PRESENT_COUNTER");
        if (!path)
            return;
        int fd = open(path, O_RDWR);
        if (fd < 0)
            return;
        void* page = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (page == MAP_FAILED)
            return;
        gCounter = (volatile uint64_t*)page;
    }
    __atomic_add_fetch(gCounter, 1, __ATOMIC_RELAXED);
}

void SDL_RenderPresent(void* renderer)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    Count();
    real(renderer);
}

int SDL_UpdateWindowSurface(void* window)
{
    static int (*real)(void*);
    if (!real)
        real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    Count();
    return real(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count)
{
    static int (*real)(void*, const void*, int);
    if (!real)
        real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    Count();
    return real(window, rects, count);
}
