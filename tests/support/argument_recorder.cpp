// A native program that records its arguments as the recorder scripts of desktop_fixture.h
// do: one a line in "$AQX_TEST_OUTPUT/<its file name>.args", written beside it first and
// renamed into place, so a reader never sees half of it. Copied under any name, it stands
// in for an installed ELF program.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* folder = std::getenv("AQX_TEST_OUTPUT");
    if (!folder || argc < 1)
        return 2;
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);
    std::string path = std::string(folder) + "/" + name + ".args";
    std::string part = path + ".part";
    FILE* out = std::fopen(part.c_str(), "w");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    if (std::fclose(out) != 0 || std::rename(part.c_str(), path.c_str()) != 0)
        return 1;
    return 0;
}
