#pragma once

class TMuViewText;

// Where a picture page stands among the pictures beside it: among the members of its
// archive or book level when it is one, else among the picture files of its folder in
// natural name order (natural: "File.Open.AI"), as the next-file command walks them. number is 1-based; both
// are 0 when the view shows no picture document.
struct TPicturePlace {
    int number = 0;
    int count = 0;
};
TPicturePlace PicturePlace(TMuViewText &view, bool natural);
