// Entry points for the loader's tests, exported under their plain names as every module of ours does.
extern "C" {

__attribute__((visibility("default"))) int TestModule_Add(int a, int b)
{
    return a + b;
}

// Stands in for an entry point the framework looks up by its decorated name ("_TestModule_Scale@8").
__attribute__((visibility("default"))) int TestModule_Scale(int value, int factor)
{
    return value * factor;
}
}
