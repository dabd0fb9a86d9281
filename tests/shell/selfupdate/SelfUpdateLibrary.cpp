// The self-update test program's own library: built twice, each build answering the version it
// was built as, so that the program can tell which one it has loaded.
extern "C" __attribute__((visibility("default"))) const char* KolvaneSelvtestLibraryVersion()
{
    return KOLVANE_SELVTEST_LIBRARY_VERSION;
}
