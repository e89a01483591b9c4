// Levels for the nodes builder's tests, written with the map fixture.
#ifndef KRAG_TESTS_NODIX_MAPS_H
#define KRAG_TESTS_NODIX_MAPS_H

#include "tests/support/map_fixture.h"

namespace nodix_test
{
// A room of sector a, `width` by `height`, with the player in a corner: the
// frame for lines laid inside it.
inline krag_test::map_builder_c Room(int width, int height)
{
    krag_test::map_builder_c map({"."});
    int a = map.AddSector('a');
    map.Line(0, 0, 0, height, a, -1);
    map.Line(0, height, width, height, a, -1);
    map.Line(width, height, width, 0, a, -1);
    map.Line(width, 0, 0, 0, a, -1);
    map.Thing(8, 8, 1);
    return map;
}
}

#endif
