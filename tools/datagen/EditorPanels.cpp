/*
 * Supplies the text of the level editor's property panels and tests a written copy of it. The text
 * is one literal with three parts: groups of rows that tie a property key to a kind of field and a
 * label, lists of values with their wording, and a list of keyboard help. BuildEditorPanels hands
 * the literal out unchanged, while CheckEditorPanels reads a file from disk through the editor's
 * reader. The two share no state, so the text has to be written under the folder before the check
 * can judge it.
 */
#include "tools/datagen/EditorPanels.h"

#include "game/editor/EditorDefinitions.h"

namespace Lumo::DataGen {

namespace {

// Labels ending in "_CV" mark curve values, which the fields hand to a curve tool.
const char* const PANELS = R"CFG(// The level editor's property panels. A row is: kind, property key, label, choice list, global.
// Kinds: none, number, hex2, hex4, hex6, hex8, yesno, text.

Group "Object" {
  Row: number, physobj_xpos, "x";
  Row: number, physobj_ypos, "y";
  Row: text, physobj_id, "id";
  Row: text, physobj_logic, "logic";
  Row: yesno, physobj_collidable, "collide";
  Row: yesno, physobj_visible, "visible";
  Row: yesno, physobj_background, "back";
  Row: number, physobj_align, "align", align;
}

Group "Peg and Bounce" {
  Row: number, peg_type, "peg";
  Row: yesno, peg_variable, "variable";
  Row: yesno, peg_crumble, "crumble";
  Row: number, physobj_bouncy, "bouncy";
  Row: number, physobj_maxbouncevel, "max bounce";
  Row: number, physobj_rolly, "rolly";
  Row: number, physobj_sound, "sound";
  Row: yesno, physobj_ballstopreset, "stop reset";
}

Group "Look" {
  Row: text, physobj_image, "image";
  Row: number, physobj_imagedx, "image dx";
  Row: number, physobj_imagedy, "image dy";
  Row: number, physobj_imagerot, "image rot";
  Row: hex6, physobj_solidcolor, "fill";
  Row: hex6, physobj_outlinecolor, "outline";
  Row: yesno, physobj_drawshadow, "shadow";
  Row: yesno, physobj_foreground, "in front";
}

Group "Mover" {
  Row: number, mover_type, "path";
  Row: number, mover_radius, "radius";
  Row: number, mover_radius2, "radius 2";
  Row: number, mover_time, "time";
  Row: number, mover_phase, "phase %";
  Row: number, mover_rotation, "rotation";
  Row: number, mover_maxangle, "max angle";
  Row: number, mover_moverotation, "swing";
}

Group "Mover Pauses" {
  Row: number, mover_pause1, "pause 1";
  Row: number, mover_phase1, "at % 1";
  Row: number, mover_pause2, "pause 2";
  Row: number, mover_phase2, "at % 2";
  Row: number, mover_offset, "offset";
  Row: number, mover_postdelayphase, "after %";
  Row: yesno, physobj_moving, "moving";
}

Group "Brick" {
  Row: number, brick_radius, "radius";
  Row: number, brick_angle, "arc";
  Row: number, brick_leftangle, "left";
  Row: number, brick_rightangle, "right";
  Row: number, brick_thickness, "thickness";
  Row: number, brick_rotation, "rotation";
  Row: number, brick_subdiv, "pieces";
  Row: number, brick_type, "type";
}

Group "Polygon" {
  Row: number, poly_width, "width";
  Row: number, poly_height, "height";
  Row: number, poly_rotation, "rotation";
  Row: number, poly_scale, "scale";
  Row: yesno, poly_convex, "convex";
  Row: yesno, poly_imagetile, "tile";
  Row: yesno, poly_imagemirror, "mirror";
  Row: number, poly_growtype, "grow";
}

Group "Hole" {
  Row: yesno, hole_circular, "round";
  Row: number, hole_score, "score";
  Row: number, hole_outdelay, "out delay";
}

Group "Emitter" {
  Row: text, emitter_rate, "rate_CV";
  Row: text, emitter_scale, "scale_CV";
  Row: text, emitter_alpha, "alpha_CV";
  Row: number, emitter_duration, "life";
  Row: number, emitter_gravity, "gravity";
  Row: yesno, emitter_circular, "round";
  Row: yesno, emitter_additive, "additive";
  Row: text, emitter_image, "image";
}

Group "Emitter Motion" {
  Row: text, emitter_velx, "vel x_CV";
  Row: text, emitter_vely, "vel y_CV";
  Row: number, emitter_velxrand, "rand x";
  Row: number, emitter_velyrand, "rand y";
  Row: number, emitter_polarvel, "outward";
  Row: number, emitter_polarvelrand, "rand out";
  Row: text, emitter_rotationvel, "spin_CV";
  Row: number, emitter_accx, "wind";
}

Group "Grid and View" {
  Row: number, grid_x, "grid x", , global;
  Row: number, grid_y, "grid y", , global;
  Row: number, grid_width, "grid w", , global;
  Row: number, grid_height, "grid h", , global;
  Row: number, grid_size, "grid size", , global;
  Row: number, grid_zoom, "zoom", , global;
  Row: hex8, display_flags, "show", edit_flags, global;
  Row: hex8, select_flags, "pick", edit_flags, global;
}

Group "New Bricks" {
  Row: number, brickdef_radius, "radius", , global;
  Row: number, brickdef_angle, "arc", , global;
  Row: number, brickdef_leftangle, "left", , global;
  Row: number, brickdef_rightangle, "right", , global;
  Row: number, brickdef_thickness, "thickness", , global;
  Row: number, brickdef_rotation, "rotation", , global;
  Row: number, brickdef_subdiv, "pieces", , global;
  Row: number, brickdef_type, "type", , global;
}

Group "Counts" {
  Row: number, count_pegs, "pegs", , global;
  Row: number, count_ballpegs, "round", , global;
  Row: number, count_brickpegs, "bricks", , global;
}

Choices "peg_type" {
  Choice: "0", "no peg";
  Choice: "1", "blue";
  Choice: "2", "orange";
  Choice: "3", "purple";
  Choice: "4", "green";
}

Choices "mover_type" {
  Choice: "0", "still";
  Choice: "1", "up and down";
  Choice: "2", "side to side";
  Choice: "3", "ellipse";
  Choice: "4", "figure eight";
  Choice: "5", "upright eight";
  Choice: "6", "swing arc";
  Choice: "7", "swing arc, turned";
  Choice: "8", "turn in place";
  Choice: "9", "rock in place";
  Choice: "11", "slide up";
  Choice: "12", "slide across";
  Choice: "13", "ellipse, facing ahead";
  Choice: "14", "swinging ellipse";
  Choice: "15", "flower";
}

Choices "physobj_id" {
  Choice: "freeball", "free-ball bucket";
  Choice: "freeballcover", "bucket cover";
  Choice: "bumperhole", "bumper hole";
  Choice: "fever", "fever piece";
  Choice: "flipper", "flipper";
}

Choices "align" {
  Choice: "0", "where it is";
  Choice: "17", "left and top edges at 0";
  Choice: "34", "centre at 320, 240";
  Choice: "51", "right and bottom at 640, 480";
}

Choices "edit_flags" {
  Choice: "00000000", "everything";
  Choice: "00000001", "pegs";
  Choice: "00000003", "round pegs";
  Choice: "00000005", "brick pegs";
  Choice: "00001000", "no pegs";
  Choice: "00040000", "emitters";
}

Choices "help_keyboard" {
  Choice: "", "Mouse: left selects and drags, right opens choices";
  Choice: "", "Shift+click adds, Ctrl+click removes from the selection";
  Choice: "", "Wheel, Page Up/Down: next kind or next object";
  Choice: "", "Arrows: pan (Shift: fine)   Alt+arrows: nudge";
  Choice: "", "+ -: zoom   space: pause   g: grid   o: view";
  Choice: "", "b v: brick   B V: brick by its end   e: join bricks";
  Choice: "", "q Q: brick ring   n: take brick template";
  Choice: "", "l: line   p: polygon   P: reverse   w: emitter";
  Choice: "", "i: image drag   I: image object";
  Choice: "", "d: drag handles   D: centre drag";
  Choice: "", "f r: mirror   F R: mirror positions";
  Choice: "", "j J: link movers   h H: link holes   m M: paths";
  Choice: "", "c: copy group values   =: spread phases   t: reset movers";
  Choice: "", "z Z: to end, to start   Alt+Z: beside current";
  Choice: "", "k: peg order   s: single select   ;: multi place";
  Choice: "", "u U: display mode   , .: marks, handles   a: autosave";
  Choice: "", "Ctrl+C X V: copy, cut, paste   Ctrl+Z: undo";
  Choice: "", "Ctrl+digit: store buffer   digit: place buffer";
  Choice: "", "Ctrl+S: save   Ctrl+L: load   Shift+Ctrl+L: next level";
  Choice: "", "Ctrl+R: older autosave   Shift+Ctrl+R: newer";
  Choice: "", "Ctrl+N: clear   Ctrl+A: panels   Ctrl+PgUp/PgDn: group";
  Choice: "", "Ctrl+D: launcher frame   Ctrl+G: grid   Ctrl+T: movers";
  Choice: "", "Ctrl+E: test play   Alt+E: load the test level";
  Choice: "", "Delete: delete   Escape: cancel";
}
)CFG";

} // namespace

// Nothing is generated or filled in, so a change to a panel is a change to the literal. The fields
// of a row go by position: grid_x has no choice list, yet keeps an empty fourth field so that
// "global" stays the fifth. A row names its list in that fourth field, as display_flags does with
// "edit_flags", so a list renamed on one side has to be renamed on the other.
std::string BuildEditorPanels()
{
    // The return makes a std::string copy, which the caller may keep or change without touching
    // the literal. The copy begins with the "//" line, as that stands straight after the opening
    // bracket, and ends with the line break after the last brace. It would stop at a zero
    // character, so the text must not hold one.
    return PANELS;
}

// Judges the file on disk and not PANELS, so an old copy in the folder is what gets tested. The
// answer comes in two stages: first the reader's own verdict, then a look at whether the main
// parts came through. Every failure message starts with the file's name, so a caller can print it
// as it is.
std::string CheckEditorPanels(const std::string& folder)
{
    // Filled afresh on each call and dropped at the end; only the verdict leaves the function.
    EditorDefinitions definitions;
    std::string error;
    // The slash is added here, so the folder is passed without one at its end: "data" gives
    // "data/LevelEditor/panels.cfg". A failed read returns at once, before anything looks at the
    // definitions it may have left half filled.
    if (!ReadEditorDefinitions(folder + "/" + EditorDefinitions::FILE_NAME, definitions, error))
        return std::string(EditorDefinitions::FILE_NAME) + ": " + error;
    // A read without error does not yet prove that the content is there, so it is looked at too.
    // The keyboard list is asked for by name because no row refers to it. The other choice lists
    // are not tested here, and neither is the number of groups beyond there being one.
    if (definitions.mGroups.empty() || definitions.mChoiceLists.count("help_keyboard") == 0)
        return std::string(EditorDefinitions::FILE_NAME) + ": no groups or no keyboard reference";
    return "";
}

} // namespace Lumo::DataGen
