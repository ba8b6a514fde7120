// MapLoad: from a parsed map to the level. Which brushes are solid, which
// faces are drawn, the materials with their texture sizes, one table of
// planes for the whole map (so that faces of different brushes in nearly
// the same plane share one), the player start, and the level's surface as
// its shell, which is what the level draws as loaded and what SaveArea
// writes.
#include "bsp/mapload.h"

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "bsp/bspweld.h"
#include "bsp/levelbuild.h"
#include "bsp/levelreader.h"
#include "bsp/mapbrush.h"
#include "bsp/mapfile.h"
#include "bsp/mapsurface.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "platform/image.h"
#include "platform/wadimages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

enum { ANSWER_SIZE = 1024, NAMED_SKIPS = 3 };

// ------------------------------------------------------------ brush kinds

enum BrushKind { SOLID, DOOR, TRIGGER, ILLUSIONARY, OTHER_ENTITY, TOOL, LIQUID, KINDS };
const char* const KIND_NAMES[KINDS] = {"solid", "door", "trigger", "illusionary",
                                       "other", "tool", "liquid"};

bool StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

std::string Lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return out;
}

// What an entity's brushes are, by its class.
BrushKind EntityKind(const MapEntity& e, bool first) {
    const char* c = e.Value("classname");
    if (!c) return first ? SOLID : OTHER_ENTITY;
    static const char* const solid[] = {"worldspawn", "func_group",  "func_wall",
                                        "func_plat",  "func_button", "func_train"};
    for (const char* s : solid)
        if (!std::strcmp(c, s)) return SOLID;
    if (!std::strcmp(c, "func_detail_illusionary") || !std::strcmp(c, "func_illusionary"))
        return ILLUSIONARY;
    if (StartsWith(c, "func_detail")) return SOLID;
    if (StartsWith(c, "func_door")) return DOOR;
    if (StartsWith(c, "trigger_")) return TRIGGER;
    return OTHER_ENTITY;
}

// The base of a texture name, after any folder ("common/clip").
const char* BaseName(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// Tool textures shape the games' compiling, never the picture.
bool IsToolTexture(const char* name) {
    static const char* const tools[] = {"clip", "trigger", "skip", "hint", "origin", "nodraw"};
    const std::string base = Lower(BaseName(name));
    for (const char* t : tools)
        if (base == t) return true;
    return false;
}

bool IsLiquidFace(const MapFace& f) {
    const int QUAKE2_LIQUIDS = 8 | 16 | 32; // lava, slime, water
    // '*' in the Quake games' texture names, '!' in the WAD3 games'.
    return f.texture[0] == '*' || f.texture[0] == '!' ||
           (f.quake2 && (f.contents & QUAKE2_LIQUIDS));
}

BrushKind FaceKinds(const MapBrush& b) {
    bool alltools = true;
    for (const MapFace& f : b.faces) {
        if (IsLiquidFace(f)) return LIQUID;
        if (!IsToolTexture(f.texture)) alltools = false;
    }
    return alltools ? TOOL : SOLID;
}

// --------------------------------------------------------------- planes

// One plane for the whole map per group of nearly equal ones: normals
// within 1e-4 and distances within 0.01 map units.
struct PlaneTable {
    struct Key {
        long long nx, ny, nz, d;
        bool operator<(const Key& o) const {
            if (nx != o.nx) return nx < o.nx;
            if (ny != o.ny) return ny < o.ny;
            if (nz != o.nz) return nz < o.nz;
            return d < o.d;
        }
    };
    std::map<Key, MapPlane> planes;

    MapPlane Find(const MapPlane& p) {
        Key k = {std::llround(p.normal.x * 1e4), std::llround(p.normal.y * 1e4),
                 std::llround(p.normal.z * 1e4), std::llround(p.dist * 100)};
        auto it = planes.find(k);
        if (it != planes.end()) return it->second;
        planes[k] = p;
        return p;
    }
};

// ------------------------------------------------------------- materials

struct Texture {
    int material = 0; // 1-based
    int width = 64, height = 64;
    bool found = false;
};

std::string Folder(const char* file) {
    const char* slash = std::strrchr(file, '/');
    return slash ? std::string(file, slash - file + 1) : std::string();
}

// The image of a texture: in the map's texture collections, else beside
// the map or in the data folder.
bool FindTexture(const std::string& folder, const char* name, std::string* path, int* w, int* h) {
    int bpp = 0;
    if (unsigned char* pixels = FindWadImage(name, w, h, &bpp)) {
        delete[] pixels;
        *path = name; // LoadImage looks in the collections first
        return true;
    }
    const std::string candidates[2] = {folder + "textures/" + name,
                                       std::string("textures/") + name};
    for (const std::string& c : candidates) {
        if (c.size() >= MATERIAL_NAME_SIZE) continue;
        static const char* const extensions[2] = {".tga", ".jpg"};
        for (const char* ext : extensions) {
            const std::string file = c + ext;
            unsigned char* pixels = LoadImage(file.c_str(), w, h, &bpp);
            if (!pixels) continue;
            delete[] pixels;
            *path = c;
            return true;
        }
    }
    return false;
}

struct Materials {
    std::string folder;
    std::unordered_map<std::string, Texture> byname; // lower-case name
    int missing = 0;

    const Texture& Of(Area& level, const char* name) {
        const std::string key = Lower(name);
        auto it = byname.find(key);
        if (it != byname.end()) return it->second;
        Texture t;
        std::string path;
        t.found = FindTexture(folder, name, &path, &t.width, &t.height);
        if (!t.found) missing++;
        Material m;
        std::snprintf(m.name, sizeof m.name, "%s", t.found ? path.c_str() : name);
        level.materials.Add(m);
        t.material = level.materials.num;
        return byname[key] = t;
    }
};

// Material of polygons that are never drawn.
const int HIDDEN_MATERIAL = -1;

// ---------------------------------------------------------------- brushes

struct Built {
    std::deque<List<BrepFace*>> brushes; // stays in place as it grows
    int solid = 0, skipped = 0, collinear = 0;
    int kinds[KINDS] = {};
    std::string named; // the first skips with their lines
    int namedcount = 0;
    bool any = false;
    MapVec lo, hi; // bounds of the solid polygons, map units

    void Name(const char* what, int line) {
        if (namedcount++ >= NAMED_SKIPS) return;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%sline %d %s", named.empty() ? "" : ", ", line, what);
        named += buf;
    }
    void Grow(const MapVec& v) {
        if (!any) lo = hi = v, any = true;
        lo.x = std::fmin(lo.x, v.x), lo.y = std::fmin(lo.y, v.y), lo.z = std::fmin(lo.z, v.z);
        hi.x = std::fmax(hi.x, v.x), hi.y = std::fmax(hi.y, v.y), hi.z = std::fmax(hi.z, v.z);
    }
};

float3 Scaled(const MapVec& v, double s) {
    return float3((float)(v.x * s), (float)(v.y * s), (float)(v.z * s));
}

void AddBrush(const MapBrush& b, double scale, PlaneTable& planes, Materials& mats, Area& level,
              Built& out) {
    std::vector<MapPolygon> polys;
    std::vector<int> collinear;
    const bool ok = MapBrushPolygons(b, polys, &collinear);
    for (int f : collinear) {
        out.collinear++;
        out.Name("face skipped (its points lie on one line)", b.faces[f].line);
    }
    if (!ok) {
        out.skipped++;
        out.Name("brush skipped (its planes enclose no volume)", b.line);
        return;
    }
    List<BrepFace*> faces;
    for (MapPolygon& p : polys) {
        const MapFace& f = b.faces[p.face];
        const MapPlane plane = planes.Find(p.plane);
        const MapVec& N = plane.normal;
        BrepFace* bf =
            new BrepFace(float3((float)N.x, (float)N.y, (float)N.z), (float)(plane.dist * scale));
        for (const MapVec& c : p.corner) {
            // Onto the shared plane, which may lie a hair off this face's own.
            const double off = N.x * c.x + N.y * c.y + N.z * c.z + plane.dist;
            MapVec q;
            q.x = c.x - N.x * off, q.y = c.y - N.y * off, q.z = c.z - N.z * off;
            bf->vertex.Add(Scaled(q, scale));
            out.Grow(q);
        }
        BrepSurface s;
        if (IsToolTexture(f.texture)) {
            s.material = HIDDEN_MATERIAL;
        } else {
            const Texture& t = mats.Of(level, f.texture);
            s.material = t.material;
            MapFaceMapping(f, N, t.width, t.height, scale, &s.ugradient, &s.vgradient, &s.uvoffset);
        }
        bf->SetSurface(s);
        faces.Add(bf);
    }
    out.brushes.emplace_back();
    List<BrepFace*>& kept = out.brushes.back();
    for (int i = 0; i < faces.num; i++)
        kept.Add(faces[i]);
}

// ------------------------------------------------------------ the surface

// The six walls of a box, facing in.
void BoxShell(const float3& lo, const float3& hi, List<BrepFace*>& out) {
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            float3 n;
            n[axis] = side ? -1.0f : 1.0f; // into the box from its low or high wall
            const float at = side ? hi[axis] : lo[axis];
            BrepFace* f = new BrepFace(n, side ? at : -at);
            const int a = (axis + 1) % 3, c = (axis + 2) % 3;
            float3 q[4];
            const float us[4] = {lo[a], hi[a], hi[a], lo[a]};
            const float vs[4] = {lo[c], lo[c], hi[c], hi[c]};
            for (int k = 0; k < 4; k++) {
                q[k][axis] = at;
                q[k][a] = us[k];
                q[k][c] = vs[k];
            }
            // Counter-clockwise about n.
            const bool flip = dot(cross(q[1] - q[0], q[2] - q[1]), n) < 0;
            for (int k = 0; k < 4; k++)
                f->vertex.Add(q[flip ? 3 - k : k]);
            out.Add(f);
        }
    }
}

int CountPolygons(const BSPNode* node) {
    return node ? node->brep.Num() + CountPolygons(node->under) + CountPolygons(node->over) : 0;
}

void RemoveHidden(BSPNode* node) {
    for (; node; node = node->over) {
        int kept = 0;
        for (int i = 0; i < node->brep.Num(); i++) {
            if (node->brep[i]->Material() == HIDDEN_MATERIAL) {
                delete node->brep[i];
            } else {
                node->brep[kept++] = node->brep[i];
            }
        }
        node->brep.SetNum(kept);
        RemoveHidden(node->under);
    }
}

// -------------------------------------------------------------- the start

bool ReadOrigin(const MapEntity& e, MapVec* out) {
    const char* o = e.Value("origin");
    if (!o) return false;
    double x, y, z;
    if (std::sscanf(o, "%lf %lf %lf", &x, &y, &z) != 3) return false;
    for (double c : {x, y, z})
        if (!std::isfinite(c) || std::fabs(c) > MAP_MAX_COORDINATE) return false;
    out->x = x, out->y = y, out->z = z;
    return true;
}

// The editors' facing angle (0 along +x, counter-clockwise) as our heading
// (0 along +y).
float Heading(const MapEntity& e) {
    double yaw = 0;
    if (const char* a = e.Value("angle")) {
        yaw = std::atof(a);
    } else if (const char* a = e.Value("angles")) {
        double pitch = 0;
        if (std::sscanf(a, "%lf %lf", &pitch, &yaw) != 2) yaw = 0;
    }
    if (!std::isfinite(yaw)) yaw = 0;
    return (float)std::fmod(yaw - 90.0, 360.0);
}

// Where no floor is found below a start, the player's feet go 24 units
// below its origin, where the maps' player has them.
const double START_FEET_UNITS = 24.0;

} // namespace

const char* MapLoad(const char* filename, float scalein) {
    static char answer[ANSWER_SIZE];
    const double scale = scalein > 0 ? scalein : MAP_DEFAULT_SCALE;
    MapFile map;
    const char* read = ReadMapFile(filename, map);
    if (std::strcmp(read, "OK") != 0) return read;

    Area loaded;
    Materials mats;
    mats.folder = Folder(filename);
    // The texture collections worldspawn names come before image files.
    const char* wads = map.entities.empty() ? nullptr : map.entities[0].Value("wad");
    WadLoadReport wadreport;
    SetWadImagesAside(); // back if the map is refused
    if (wads)
        wadreport = LoadMapWads(wads, mats.folder.c_str());
    else
        ClearWadImages();
    PlaneTable planes;
    Built built;
    std::vector<const MapEntity*> points;
    for (size_t i = 0; i < map.entities.size(); i++) {
        const MapEntity& e = map.entities[i];
        if (e.brushes.empty()) {
            MapVec o;
            if (ReadOrigin(e, &o)) points.push_back(&e);
            continue;
        }
        const BrushKind entity = EntityKind(e, i == 0);
        for (const MapBrush& b : e.brushes) {
            BrushKind kind = entity == SOLID ? FaceKinds(b) : entity;
            built.kinds[kind]++;
            if (kind != SOLID) continue;
            built.solid++;
            AddBrush(b, scale, planes, mats, loaded, built);
        }
    }
    // The brushes are polygons now: their text goes before the tree is made,
    // which is when a big map needs the most memory.
    for (MapEntity& e : map.entities)
        std::vector<MapBrush>().swap(e.brushes);
    if (built.brushes.empty()) {
        PutWadImagesBack();
        std::snprintf(answer, sizeof answer, "%s: no solid brushes", filename);
        return answer;
    }

    // The shell: the map's box grown by a margin, so that a map that leaks
    // is still a closed level.
    const double margin = 64.0;
    const double reach = std::fmax(std::fmax(std::fmax(-built.lo.x, -built.lo.y), -built.lo.z),
                                   std::fmax(std::fmax(built.hi.x, built.hi.y), built.hi.z));
    if ((reach + margin) * scale > LEVEL_MAX_COORDINATE / 2) {
        for (auto& b : built.brushes)
            for (int i = 0; i < b.num; i++)
                delete b[i];
        PutWadImagesBack();
        std::snprintf(answer, sizeof answer, "%s: at scale %g the map reaches beyond %g", filename,
                      scale, LEVEL_MAX_COORDINATE / 2);
        return answer;
    }
    MapVec blo = built.lo, bhi = built.hi;
    blo.x -= margin, blo.y -= margin, blo.z -= margin;
    bhi.x += margin, bhi.y += margin, bhi.z += margin;
    List<BrepFace*> shell;
    BoxShell(Scaled(blo, scale), Scaled(bhi, scale), shell);

    // Seeds: the player start first, then every other point entity.
    LevelParts parts;
    parts.shell = &shell;
    parts.standins = true;
    for (auto& b : built.brushes)
        parts.brushes.push_back(&b);
    std::vector<const MapEntity*> seeds;
    for (const MapEntity* e : points)
        if (e->Value("classname") && !std::strcmp(e->Value("classname"), "info_player_start"))
            seeds.push_back(e);
    const bool haveStart = !seeds.empty();
    for (const MapEntity* e : points)
        if (!(haveStart && e == seeds[0])) seeds.push_back(e);
    for (const MapEntity* e : seeds) {
        MapVec o;
        ReadOrigin(*e, &o);
        parts.seeds.push_back(Scaled(o, scale));
    }
    parts.sealLo = Scaled(built.lo, scale);
    parts.sealHi = Scaled(built.hi, scale);
    List<float3> corners;
    for (int i = 0; i < shell.num; i++)
        for (int k = 0; k < shell[i]->vertex.num; k++)
            corners.Add(shell[i]->vertex[k]);
    float3 lo, hi;
    LevelBox(corners, &lo, &hi);

    DropWadImagesSetAside(); // the map goes in from here on
    LevelReport report;
    BuildLevel(loaded, parts, lo, hi, &report);
    RemoveHidden(loaded.bsp);
    BSPWeldSeams(loaded.bsp);
    const int polygons = CountPolygons(loaded.bsp);
    // The brushes have given the polygons their surfaces: their memory goes
    // to the shell.
    for (auto& b : built.brushes)
        for (int i = 0; i < b.num; i++)
            delete b[i];
    built.brushes.clear();
    parts.brushes.clear();
    loaded.shell = SurfaceShell(loaded.bsp, shell);
    for (int i = 0; i < shell.num; i++)
        delete shell[i];

    // The player start, on the first floor below it.
    float3 start = (parts.sealLo + parts.sealHi) * 0.5f;
    float heading = 0;
    if (!seeds.empty()) {
        start = parts.seeds[0];
        heading = Heading(*seeds[0]);
    }
    loaded.playerstep = (float)(MAP_STEP_UNITS * scale);
    ReplaceArea(loaded);
    float3 floor;
    const float3 below(start.x, start.y, std::fmin(start.z, parts.sealLo.z) - 1.0f);
    if (HitCheck(area.bsp, start, below, &floor))
        start = floor + float3(0, 0, 0.001f);
    else
        start -= float3(0, 0, (float)(START_FEET_UNITS * scale));
    area.start.set = true;
    area.start.position = start;
    area.start.heading = heading;
    lastlevel.map = true;
    lastlevel.scale = (float)scale;
    std::snprintf(lastlevel.file, sizeof lastlevel.file, "%s", filename);

    char leak[160] = "no leak";
    if (report.leak) {
        const char* who = "the player start";
        const char* c = seeds[report.leakseed]->Value("classname");
        if (!(haveStart && report.leakseed == 0)) who = c ? c : "a point entity";
        std::snprintf(leak, sizeof leak, "leak: %s reaches the outside near (%g %g %g)", who,
                      report.leakpoint.x / scale, report.leakpoint.y / scale,
                      report.leakpoint.z / scale);
    } else if (!report.seedsused) {
        std::snprintf(leak, sizeof leak, "no leak found (no point entity in the open)");
    }
    // Only a map that names texture collections says how they were found.
    std::string wadpart;
    if (wads) {
        wadpart = std::to_string(wadreport.listed) + " wad files (" +
                  std::to_string(wadreport.missing) + " missing";
        if (wadreport.refused) wadpart += ", " + std::to_string(wadreport.refused) + " refused";
        wadpart += wadreport.paletteMissing ? "), palette missing, " : "), ";
    }
    int n = std::snprintf(answer, sizeof answer,
                          "OK: %d brushes (%d skipped), %d polygons, %d textures (%d missing), "
                          "%snot solid: %d trigger, %d illusionary, %d tool, %d liquid, %d door, "
                          "%d other, %d blocks skipped, %s",
                          built.solid, built.skipped, polygons, (int)mats.byname.size(),
                          mats.missing, wadpart.c_str(), built.kinds[TRIGGER],
                          built.kinds[ILLUSIONARY], built.kinds[TOOL], built.kinds[LIQUID],
                          built.kinds[DOOR], built.kinds[OTHER_ENTITY], map.skippedblocks, leak);
    if (built.namedcount && n > 0 && n < (int)sizeof answer)
        std::snprintf(answer + n, sizeof answer - n, "; %d faces skipped; skipped: %s%s",
                      built.collinear, built.named.c_str(),
                      built.namedcount > NAMED_SKIPS ? ", ..." : "");
    return answer;
}

// ------------------------------------------------------------------ commands

static const char* MapLoadCommand(const char* param) {
    while (*param == ' ' || *param == '\t')
        param++;
    std::string file(param);
    while (!file.empty() && (file.back() == ' ' || file.back() == '\t'))
        file.pop_back();
    float scale = 0;
    // A last word that is a number is the scale.
    const size_t space = file.find_last_of(" \t");
    if (space != std::string::npos) {
        const char* last = file.c_str() + space + 1;
        char* end = nullptr;
        double s = std::strtod(last, &end);
        if (end != last && *end == 0) {
            if (!(s > 0) || !std::isfinite(s) || s > 1000)
                return "MapLoad: the scale must be above 0 and at most 1000";
            scale = (float)s;
            file.resize(space);
            while (!file.empty() && (file.back() == ' ' || file.back() == '\t'))
                file.pop_back();
        }
    }
    if (file.empty()) return "MapLoad: a map file is needed";
    return MapLoad(file.c_str(), scale);
}

static ConsoleFunc mapLoadFunc("MapLoad", MapLoadCommand);

static const char* ReloadLevelCommand(const char*) {
    if (!lastlevel.file[0]) return "no level loaded yet";
    std::string file = lastlevel.file; // the load rewrites lastlevel
    return lastlevel.map ? MapLoad(file.c_str(), lastlevel.scale) : AreaLoad(file.c_str());
}

static ConsoleFunc reloadLevelFunc("reloadlevel", ReloadLevelCommand);
