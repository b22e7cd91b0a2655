// video.h - the capture tool's video export: rendered frames go as raw RGB through a pipe to
// ffmpeg, which encodes them (H.264, 4:2:0) and muxes the soundtrack cut to the same span of
// demo time, so picture and sound start together. ffmpeg writes under a temporary name in
// the video's folder; only a finished file takes the video's name, so a failed export never
// destroys a file that had it.
#pragma once
#include <sys/types.h>   // pid_t
#include <cstdint>
#include <string>

struct VideoExport {
    pid_t pid = -1;          // the ffmpeg process
    int fd = -1;             // the write end of its standard input
    std::string path;        // the video file
    std::string partial;     // what ffmpeg writes until it has finished, beside `path`
    size_t frameBytes = 0;   // width * height * 3
    int log = -1;            // an unnamed file holding what ffmpeg says
};

// videoClose's answer when ffmpeg's end could not be waited for.
constexpr int VIDEO_UNSEEN = -2;

// True when the video's name ends in a container ffmpeg writes H.264 and AAC into, chosen by
// that ending: .mp4, .m4v, .mov or .mkv (any case).
bool videoContainerKnown(const std::string &path);
// True when an executable `name` lies on PATH.
bool findOnPath(const char *name);
// The length of an Ogg Vorbis file in seconds, or a negative number if it cannot be read.
double soundtrackSeconds(const char *path);
// Starts ffmpeg writing (under a temporary name beside `path`) from width x height RGB frames at `fps`, with `seconds` of
// `soundtrack` from `from` on as its sound (silence past the track's end), decoded as the
// demo's player decodes it; the file ends with the last frame written. False with a line on
// stdout when the sound cannot be cut or ffmpeg cannot be started.
bool videoOpen(VideoExport &v, const char *path, int width, int height, double fps, double from,
               double seconds, const char *soundtrack);
// Writes one frame (top row first), completing it even when a signal interrupts the write;
// false when ffmpeg no longer reads (it ended).
bool videoWriteFrame(VideoExport &v, const uint8_t *rgb);
// Ends the input and waits for ffmpeg to finish the file, then shows what it said: its exit
// status, -1 if it died by a signal or was never started, VIDEO_UNSEEN if the wait failed.
int videoClose(VideoExport &v);
// After videoClose: true when ffmpeg left something in the file (an ffmpeg that ends well
// without writing is no success).
bool videoWritten(const VideoExport &v);
// After videoClose: gives the file written the video's name when `keep`, or removes it.
// False with a line on stdout when the file cannot take its name (it is removed then too).
bool videoFinish(VideoExport &v, bool keep);
