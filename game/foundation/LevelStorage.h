#pragma once
// LevelStorage: the data asset holding every level of the game (authored in content/levels.json).

#include "engine/core/Prefab.h"
#include "game/foundation/Enums.h"

#include <memory>
#include <string>
#include <vector>

namespace jm {

class JellyPieceController;
class JellyPlaceController;
class Texture2D;

// One piece of a level. The content loader fills the shape, type and colour; the scene set-up fills
// the two templates. Game code reads the accessors.
struct Piece {
    Prefab<JellyPieceController> pieceObject;       // template of the loose piece on the table
    Prefab<JellyPlaceController> piecePlace;        // template of its place in the mould
    jm::PieceType pieceType = jm::PieceType::Alpha; // a place accepts only a piece of its own type
    jm::ColorType colorType = jm::ColorType::Alpha; // the colour the piece is meant to get
    std::string outline;       // the shape: an SVG path in mould coordinates ("M 0 0 C ... Z")
    std::string outlineSource; // where the outline was read ("levels.json:12"), for messages; may be empty

    const Prefab<JellyPieceController>& PieceObject() const { return pieceObject; }
    const Prefab<JellyPlaceController>& PiecePlace() const { return piecePlace; }
    jm::PieceType PieceType() const { return pieceType; }
    jm::ColorType ColorType() const { return colorType; }
    const std::string& Outline() const { return outline; }
};

struct Level {
    LevelNameType levelName = LevelNameType::Pear;
    // The picture the player copies; its pixels are compared with the result, so they must be
    // readable. Rendered by the scene set-up from the pieces and their target colours.
    std::shared_ptr<Texture2D> exampleScreenshot;
    std::vector<Piece> piecesList;               // in spawn order; distinct piece types
    std::vector<ColorType> additionalColorsList; // offered on the palette besides the pieces' colours

    LevelNameType LevelName() const { return levelName; }
    const std::shared_ptr<Texture2D>& ExampleScreenshot() const { return exampleScreenshot; }
    const std::vector<Piece>& PiecesList() const { return piecesList; }
    const std::vector<ColorType>& AdditionalColorsList() const { return additionalColorsList; }
};

// Data asset, one per process, shared by reference (fields named ...SO).
class LevelStorage {
public:
    std::vector<Level> levelsList; // authored; the order of the main panel's list

    const std::vector<Level>& LevelsList() const { return levelsList; }

    // The first level with this name, or null (the content loader makes sure every name has one).
    const Level* FindLevel(LevelNameType name) const {
        for (const Level& level : levelsList)
            if (level.levelName == name) return &level;
        return nullptr;
    }
};

} // namespace jm
