// icongen: draws the button pictures of the views and the application's icon into a resources folder.
//   icongen <resources folder>

#include "filewriter/shown_output.h"
#include "tools/icongen/ButtonPictures.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        filewriter::print(stderr, "usage: icongen <resources folder>\n");
        return 2;
    }
    std::string failure = icongen::writeButtonPictures(argv[1]);
    if (failure.empty()) failure = icongen::writeApplicationIcon(argv[1]);
    if (!failure.empty()) {
        filewriter::print(stderr, "icongen: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
