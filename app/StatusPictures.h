#pragma once
// Parchdesk's pictures, made by tools/make_parchdesk_pictures.py and built into the program:
// the eight status pictures of the document list (22 by 12 pixels: waiting, working, done and
// failed, each also with a key for a document opened with a password), Start's two and the
// Operations tab's six.

namespace parch {

class TComponent;
class TsAlphaImageList;

// An image list owned by owner, in the order of the list's picture numbers.
TsAlphaImageList* CreateStatusPictures(TComponent* owner);
// Start's two pictures (20 by 20 pixels): 0 starts a run, 1 stops it.
TsAlphaImageList* CreateStartPictures(TComponent* owner);
// The pictures of the Operations tab's buttons (24 by 24 pixels), in the tab's order: Add PDF,
// Add Folder, Remove, Clear, Help, About.
TsAlphaImageList* CreateRibbonPictures(TComponent* owner);

}  // namespace parch
