// The trainer's zone loading as a program of its own, for tests of the zone
// files that run the editor's code (the two programs' zone classes share
// their names, so no one program holds both):
//
//   trainer_zone_read BASE_PATH OUTPUT_FILE
//
// writes what the trainer reads for the video at BASE_PATH: one line per
// zone ("zone <name> shapes <count>", then the points of each shape), or
// "no zones" when the load gives none.
#include <fstream>
#include <string>

#include "Log.h"
#include "model/ZoneManager.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string text;
    if (const auto manager = ZoneManager::load(argv[1])) {
        for (const auto& zone : manager->zones) {
            text += "zone " + zone->name + " shapes " + std::to_string(zone->shapes.size()) + "\n";
            for (const auto& shape : zone->shapes) {
                text += shape->active ? " on" : " off";
                for (const ZonePoint& p : shape->points)
                    text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
                text += "\n";
            }
        }
    } else {
        text = "no zones\n";
    }
    Log::releaseInstance();
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
