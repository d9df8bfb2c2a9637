// Draws the five calendar background tiles ("bg_blue.gif" ... "bg_purple.gif")
// into the folder given: a soft two-tone pattern of dots on a light ground, each
// in its own colour, that tiles without seams.
#include <Magick++.h>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    Magick::InitializeMagick(argv[0]);
    struct Tile {
        const char* name;
        const char* ground;
        const char* dot;
    };
    const Tile tiles[] = {
        {"bg_blue.gif", "#e6f0fb", "#c4daf3"},
        {"bg_green.gif", "#e8f6e4", "#c9e8bf"},
        {"bg_orange.gif", "#fdf0e0", "#f8d7ad"},
        {"bg_pink.gif", "#fce8ef", "#f6c8d8"},
        {"bg_purple.gif", "#efe8f7", "#d8c8ec"},
    };
    const int size = 48;
    for (const Tile& t : tiles) {
        Magick::Image image(Magick::Geometry(size, size), Magick::Color(t.ground));
        image.fillColor(Magick::Color(t.dot));
        image.strokeColor(Magick::Color(t.dot));
        // Dots on a diagonal grid; the corner dots join across the tile's edges.
        for (int y = 0; y <= size; y += size / 2)
            for (int x = (y / (size / 2)) % 2 ? size / 4 : 0; x <= size; x += size / 2)
                image.draw(Magick::DrawableCircle(x, y, x + 4, y));
        image.type(Magick::PaletteType);
        try {
            image.write(std::string(argv[1]) + "/" + t.name);
        } catch (const Magick::Exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return 0;
}
