/*
 * Provides the C entry points of the default bank loader. new_korvel_defsfloader allocates a
 * loader whose free and load pointers name the two functions below. korvel_defsfloader_load builds
 * a bank from a file and wraps it as a korvel_sfont_t.
 */
#include "sampler/src/bank/korvel_sfloader.h"

#include "filewriter/shown_output.h"
#include "sampler/src/bank/korvel_defsfont.h"
#include "sampler/src/bank/korvel_sf2_import.h"
#include "sampler/src/sys/korvel_sys.h"

#include <cstdio>
#include <new>

extern "C" {

korvel_sfloader_t* new_korvel_defsfloader(void)
{
    // With nothrow new, an allocation failure becomes a null return, which is logged, instead of
    // an exception crossing the C boundary.
    auto* loader = new (std::nothrow) korvel_sfloader_t{};
    if (loader == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory?");
        return nullptr;
    }
    loader->free = delete_korvel_defsfloader;
    loader->load = korvel_defsfloader_load;
    return loader;
}

int delete_korvel_defsfloader(korvel_sfloader_t* loader)
{
    delete loader;
    return 0;
}

korvel_sfont_t* korvel_defsfloader_load(korvel_sfloader_t*, const char* filename)
{
    korvel_defsfont_t* bank = new_korvel_defsfont();
    if (bank == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory?");
        return nullptr;
    }
    // Each failure after the bank is created deletes the bank before returning null.
    if (korvel_defsfont_load(bank, filename) != 0) {
        delete_korvel_defsfont(bank);
        return nullptr;
    }
    korvel_sfont_t* sfont = korvel_defsfont_new_sfont(bank);
    if (sfont == nullptr) {
        delete_korvel_defsfont(bank);
        return nullptr;
    }
    filewriter::print(stdout, "Soundfont Synthesizer: Die Soundfontstrukturen wurden erstellt. \n");
    return sfont;
}

} // extern "C"
