// A library that the loader finds but that is no Qt plugin.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int vorlindSomethingElse()
#else
extern "C" __attribute__((visibility("default"))) int vorlindSomethingElse()
#endif
{
    return 1;
}
