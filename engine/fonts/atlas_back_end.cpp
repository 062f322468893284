// The page's font back-end: glyph atlases (Fonts/NAME.glyphs) instead of font files, FreeType and
// HarfBuzz. Each file is read once and shared by all its sizes. A face of the first package may have
// a later atlas beside it (Fonts/NAME.later.glyphs, in the second package) with bitmaps of more
// sizes: sizes drawn from another size's bitmaps look for it until it is there.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/fonts/atlas_font_face.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {

constexpr const char* ENDING = ".glyphs";
constexpr const char* LATER_ENDING = ".later.glyphs";

std::optional<GlyphAtlas> Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<GlyphAtlas> parsed = GlyphAtlas::Parse(bytes);
    if (parsed && parsed->sizes.empty()) return std::nullopt;
    return parsed;
}

struct Family {
    std::shared_ptr<GlyphAtlas> atlas;
    std::string laterFile;  // empty once taken (or for a file that has none)

    void LookForLater() {
        std::error_code ec;
        if (laterFile.empty() || !std::filesystem::is_regular_file(laterFile, ec)) return;
        std::optional<GlyphAtlas> later = Read(laterFile);
        if (!later || !atlas->AdoptBitmaps(std::move(*later)))
            LogError("Glyph atlas " + laterFile + ": not this face's");
        laterFile.clear();
    }
};

}  // namespace

std::unique_ptr<FontFace> OpenFontFace(const std::string& file, int pixels, std::string& error) {
    static std::map<std::string, Family> families;
    auto found = families.find(file);
    if (found == families.end()) {
        std::optional<GlyphAtlas> parsed = Read(file);
        if (!parsed) {
            error = "no glyph atlas there";
            return nullptr;
        }
        Family family{std::make_shared<GlyphAtlas>(std::move(*parsed)), {}};
        const std::string ending = ENDING;
        if (file.size() > ending.size() && file.ends_with(ending) && !file.ends_with(LATER_ENDING))
            family.laterFile = file.substr(0, file.size() - ending.size()) + LATER_ENDING;
        found = families.emplace(file, std::move(family)).first;
    }
    Family* family = &found->second;
    return std::make_unique<AtlasFontFace>(family->atlas, pixels, [family] { family->LookForLater(); });
}

const std::vector<std::string>& FontFileEndings() {
    static const std::vector<std::string> endings{".glyphs"};
    return endings;
}

}  // namespace engine
