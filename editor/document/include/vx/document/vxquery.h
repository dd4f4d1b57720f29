// The questions of CVxObj::QueryState. The numbers are those of the objects' old question
// channel; each kind answers the ones that concern it and passes the rest to its base, which
// answers 0 unless noted.
#pragma once

enum class VxQuery : int {
    None = 0,                // no question: the finders take any object; answered 0
    Usable = 1,              // the object can be used here (base 1; a montage needs its parts)
    PasteFormat = 2,         // the clipboard format taken from data object out for format arg, 0 none
    PastePicture = 3,        // takes a picture pasted onto it (a text: as PasteFormat)
    TextEditable = 4,        // carries text that may be edited now
    DrawRect = 5,            // out (RECT) gets the rectangle drawn in; base copies m_rect, answers 0
    Recalc = 6,              // lay out again after a change: frame, cells or members
    Editing = 10,            // its text is being edited in place
    HasTextSelection = 11,   // the edited text has a non-empty selection
    HasNumbering = 12,       // takes part in numbering (asked before IncrementNumbering)
    CanSetNumbering = 13,    // numbering can be set on the edited selection (its kind)
    FieldTypes = 14,         // mask of the database field types it can be bound to, 0 none
    BoundToField = 15,       // bound to a database field, itself or through its parts
    EmptyRect = 16,          // normalised rectangle empty; arg 1: nothing visible (pen and parts too)
    IsPicture = 17,          // a picture kind
    PictureColour = 18,      // arg 0: holds a picture; arg 1: 2 photo, 1 colour picture, 0 none
    CellAtPoint = 19,        // a cell lies under the point (out POINT, else arg as x): clicks enter it
    TableCell = 20,          // cell access by arg: 0 current object, 1 object of id *out, 2 *out is a cell, 3 anchor id
    ContentsChanged = 21,    // the document's contents changed (arg from the idle notice): reflow
    StyleKind = 22,          // kind for layout styles and drops (85 picture, 65 table); bits 0x80, 0x40 page switches
    PlaceholderKind = 23,    // empty placeholder: 1 text, 2 picture, 4 table; 0 when it has content
    CellDropTarget = 24,     // takes objects dropped into its cells
    SourceName = 25,         // out (CString) gets the picture's original file name
    KeepsAspect = 26,        // keeps its proportions when fitted
    AcceptsPaste = 27,       // accepts pasted data of format arg (2: out names the file it came from)
    CellMenu = 28,           // shows the context menu of cell hit code arg at point out
    TableReserved = 29,      // asked by nothing; a table answers 0
    TdxKind = 30,            // tdx field kind under export flags arg (1 text, 2 image, 4 table, 0x400 barcode)
    ChangeImage = 31,        // how "change image" replaces it: 1025 from the gallery, 2 from a file, 0 not
    NumberingState = 32,     // numbering state of the edited selection
    Fillable = 33,           // the line and fill page offers the fill (base 1)
    AnchorEditable = 34,     // the position page may change the anchor
    WorthStoring = 36,       // written to a file: a non-empty rectangle or a field binding
    ConvertLegacy = 37,      // arg points to its list slot: may put a newer object there (before writes, after reads)
    CanBeLinkParent = 38,    // may be the source of linked text
    LinkStatus = 39,         // m_linkStatus when arg is 0 or its link id, else 0
    RestoreAfterWrite = 40,  // arg points to its list slot: hands back the object it stood in for
    WorthStoringOld = 41,    // as WorthStoring, for archive versions below 80
    Mirrorable = 42,         // the position page offers mirroring
    HasInnerObjects = 43,    // editable text holding inner objects: not typed into from the text bar
};
