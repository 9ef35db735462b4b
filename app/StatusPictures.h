#pragma once
// The pictures drawn here. The eight status pictures of the document list (22 by 12 pixels), drawn here: waiting,
// working, done and failed, each also with a key for a document opened with a password.

namespace parch {

class TComponent;
class TImageList;

// An image list owned by owner, in the order of the list's picture numbers.
TImageList* CreateStatusPictures(TComponent* owner);
// Start's two pictures (20 by 20 pixels): 0 starts a run, 1 stops it.
TImageList* CreateStartPictures(TComponent* owner);

}  // namespace parch
