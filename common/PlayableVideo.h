// What the trainer can show of a scene video, kept in one place for both
// programs: the trainer refuses a video outside it when it loads a scene,
// and the editor refuses it at import, so a scene never takes in a video
// that opens in the editor and leaves the trainer's screen empty.
#pragma once

#include <string>

// Every picture is uploaded into one frame texture of this size.
constexpr int kPlayableVideoWidth = 1280;
constexpr int kPlayableVideoHeight = 720;

// Why an opened video of this picture size and frame count cannot play in
// the trainer ("its picture is 1920x1080, larger than 1280x720", "the file
// holds no frames"); empty when it can.
std::string unplayableVideoReason(int width, int height, int frames);
