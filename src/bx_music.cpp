// bx_music.cpp - the soundtrack: "data/mantra.ogg" decoded chunk by chunk with libvorbisfile
// and written to the ALSA playback device "default". There is no audio thread: the frame loop
// calls SyncPlay once per frame, and SyncPlay tops the device's buffer up.
//
// Safe forms kept here: without a device, without a readable Ogg Vorbis file, or with a
// device that refuses the stream's layout, the demo runs silently and no later call touches
// the decoder or the device. After the end of the stream (or a fatal decoding error) the
// device gets silence, never the last chunk again.
#include "bx_music.h"
#include "vorbis_pcm.h"    // readVorbisPCM, vorbisErrorText

#include <cerrno>     // errno of a failed fopen
#include <cstdlib>    // malloc, free
#include <cstring>    // memset, strerror
#include <algorithm>  // std::min

snd_pcm_t *bx_audio = nullptr;
// Frames per chunk when the device leaves the period free; every InitMusic starts from it.
static const snd_pcm_uframes_t DEFAULT_FRAMES = 256;

snd_pcm_uframes_t bx_frames = DEFAULT_FRAMES;
OggVorbis_File bx_music;
FILE *bx_music_file = nullptr;
char *bx_audio_buffer = nullptr;
int bx_audio_buffer_size = 0;

static bool music_open = false;            // bx_music holds a stream that ov_clear must release
static bool music_ended = false;           // stream over: every chunk from here on is silence
static snd_pcm_uframes_t device_buffer;    // frames the device's buffer holds: one top-up at most
static int music_channels = 0;             // channels of the stream, and of every device frame
static snd_pcm_uframes_t queue_limit;      // frames queued ahead at most: QUEUE_SECONDS of sound
static snd_pcm_uframes_t queued_after;     // frames queued when the last top-up ended

// Sound queued ahead of the play position at most, and the frames a top-up may add beyond
// twice what played since the last one. A PulseAudio device offers a buffer of many seconds
// (24 on the test services): filling it in one top-up held the first frame for 0.4 s, and
// as the sound starts with the first write, the picture started that late. Two seconds
// outlast any frame; the first top-up queues one second (at 44.1 kHz) in a few
// milliseconds, and each later one adds what played, again as much, and the step.
static const double QUEUE_SECONDS = 2.0;
static const snd_pcm_uframes_t STEP_FRAMES = 44100;

// Frames queued before the device starts: all of the first top-up, in whole chunks (one
// chunk at least, the buffer at most). Started after its first chunk, PulseAudio ran dry
// while the rest of that top-up was still being decoded; started after all of it, the
// device has a second in hand from its first sample, and again after an underrun.
static snd_pcm_uframes_t startThreshold()
{
    snd_pcm_uframes_t first = std::min(queue_limit, std::max(STEP_FRAMES, bx_frames));
    return std::max(bx_frames, first / bx_frames * bx_frames);
}

// Releases whatever InitMusic got so far; afterwards nothing touches the device or decoder.
static void releaseMusic()
{
    free(bx_audio_buffer);
    bx_audio_buffer = nullptr;
    bx_audio_buffer_size = 0;
    if (bx_audio) {
        snd_pcm_close(bx_audio);    // drops what is queued: the sound stops at once
        bx_audio = nullptr;
    }
    if (music_open) {
        ov_clear(&bx_music);        // also closes bx_music_file
        music_open = false;
    } else if (bx_music_file) {
        fclose(bx_music_file);      // opened, but the decoder never took it
    }
    bx_music_file = nullptr;
    music_ended = false;
}

// Opens the device and the stream and configures the device; plays nothing yet.
void InitMusic(const char *musicfilename)
{
    // A run never inherits the chunk, buffer or layout of an earlier device.
    bx_frames = DEFAULT_FRAMES;
    device_buffer = 0;
    music_channels = 0;
    music_ended = false;

    int err = snd_pcm_open(&bx_audio, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        printf("snd_pcm_open error %s\n", snd_strerror(err));
        bx_audio = nullptr;
        return;
    }

    snd_pcm_hw_params_t *hw = nullptr;
    err = snd_pcm_hw_params_malloc(&hw);
    if (err >= 0) err = snd_pcm_hw_params_any(bx_audio, hw);
    if (err >= 0) err = snd_pcm_hw_params_set_access(bx_audio, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err >= 0) err = snd_pcm_hw_params_set_format(bx_audio, hw, SND_PCM_FORMAT_S16_LE);

    // The stream decides rate and channels, so it is opened before the device is configured.
    bx_music_file = fopen(musicfilename, "r");
    if (!bx_music_file) {
        printf("music: cannot open %s (%s); the demo runs without sound\n", musicfilename,
               strerror(errno));
        snd_pcm_hw_params_free(hw);
        releaseMusic();
        return;
    }
    int ov = ov_open(bx_music_file, &bx_music, nullptr, 0);
    if (ov < 0) {
        printf("music: %s is not an Ogg Vorbis stream (%s); the demo runs without sound\n",
               musicfilename, vorbisErrorText(ov));
        snd_pcm_hw_params_free(hw);
        releaseMusic();             // the decoder did not take the file: closed here
        return;
    }
    music_open = true;
    vorbis_info *info = ov_info(&bx_music, -1);
    music_channels = info->channels;

    unsigned int rate = (unsigned int)info->rate;
    if (err >= 0) err = snd_pcm_hw_params_set_rate_near(bx_audio, hw, &rate, nullptr);
    if (err >= 0) err = snd_pcm_hw_params_set_channels(bx_audio, hw, (unsigned int)music_channels);
    // Yields a value only when the device allows a single period size; else the default
    // chunk holds.
    snd_pcm_uframes_t period = 0;
    if (err >= 0 && snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0 && period > 0)
        bx_frames = period;
    if (err >= 0) err = snd_pcm_hw_params(bx_audio, hw);
    snd_pcm_hw_params_free(hw);

    // The device chose its buffer on installation; a chunk never exceeds it, or no top-up
    // would ever find room for one.
    snd_pcm_uframes_t buffer = 0;
    if (err >= 0) err = snd_pcm_get_params(bx_audio, &buffer, &period);
    if (err >= 0 && buffer == 0) err = -EINVAL;
    if (err >= 0) {
        device_buffer = buffer;
        queue_limit = std::min(device_buffer, (snd_pcm_uframes_t)(QUEUE_SECONDS * rate));
        queued_after = 0;
        if (bx_frames > device_buffer)
            bx_frames = device_buffer;
        bx_audio_buffer_size = music_channels * (int)bx_frames * 2;
        bx_audio_buffer = (char *)malloc(bx_audio_buffer_size);
        if (!bx_audio_buffer)
            err = -ENOMEM;
    }

    // Playback starts by itself once the first top-up is queued: the threshold counts frames.
    snd_pcm_sw_params_t *sw = nullptr;
    if (err >= 0) err = snd_pcm_sw_params_malloc(&sw);
    if (err >= 0) err = snd_pcm_sw_params_current(bx_audio, sw);
    if (err >= 0) err = snd_pcm_sw_params_set_start_threshold(bx_audio, sw, startThreshold());
    if (err >= 0) err = snd_pcm_sw_params_set_avail_min(bx_audio, sw, bx_frames);
    if (err >= 0) err = snd_pcm_sw_params(bx_audio, sw);
    if (sw)
        snd_pcm_sw_params_free(sw);
    if (err < 0) {
        // A device that refuses the layout would only fail every frame: go silent now.
        printf("software setting error:%s\n", snd_strerror(err));
        releaseMusic();
        return;
    }
    music_ended = false;
    snd_pcm_prepare(bx_audio);
}

// Frames queued on the device when it reports `avail` frames of room.
static snd_pcm_uframes_t queuedFrames(snd_pcm_sframes_t avail)
{
    return device_buffer - std::min(device_buffer, (snd_pcm_uframes_t)std::max(avail, (snd_pcm_sframes_t)0));
}

// Tops the device up with whole chunks, at most one buffer's worth per call.
void SyncPlay()
{
    if (!bx_audio)
        return;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(bx_audio);
    if (avail < 0) {
        // Typically an underrun after a long frame: report it and make the device ready
        // again, so the next frame refills it and the music goes on.
        printf("update error: %s\n", snd_strerror((int)avail));
        snd_pcm_recover(bx_audio, (int)avail, 0);
        return;
    }
    // A device that consumes instantly always reports room: the written count bounds it.
    // The queue grows by a step per top-up up to its limit (a device that consumes
    // instantly shows nothing queued, so for it the step bounds a top-up too).
    snd_pcm_uframes_t queued = queuedFrames(avail);
    snd_pcm_uframes_t played = queued_after > queued ? queued_after - queued : 0;
    snd_pcm_uframes_t allowed = std::min(device_buffer, 2 * played + std::max(STEP_FRAMES, bx_frames));
    snd_pcm_uframes_t written = 0;
    while (avail >= (snd_pcm_sframes_t)bx_frames && written + bx_frames <= allowed &&
           queuedFrames(avail) + bx_frames <= queue_limit) {
        PlayingMusic(bx_audio);
        written += bx_frames;
        avail = snd_pcm_avail_update(bx_audio);
    }
    if (avail >= 0)
        queued_after = queuedFrames(avail);
}

// Fills bx_audio_buffer with the next decoded chunk; silence where the stream has ended.
static void fillChunk()
{
    long got = 0;
    if (!music_ended) {
        int error = 0;
        got = readVorbisPCM(&bx_music, bx_audio_buffer, bx_audio_buffer_size, &error);
        if (got < bx_audio_buffer_size) {
            if (error < 0)
                printf("music: decoding stopped (%s)\n", vorbisErrorText(error));
            music_ended = true;
        }
    }
    memset(bx_audio_buffer + got, 0, bx_audio_buffer_size - got);
}

// Decodes one chunk and writes it to `handle`, recovering from a failed write.
void PlayingMusic(snd_pcm_t *handle)
{
    if (!bx_audio_buffer)
        return;
    fillChunk();
    int ret = (int)snd_pcm_writei(handle, bx_audio_buffer, bx_frames);
    if (ret < 0) {
        puts("Recover");
        ret = snd_pcm_recover(handle, ret, 0);
    }
    if (ret < 0)
        ret = snd_pcm_prepare(handle);
    if (ret < 0)
        printf("Underrun %s\n", snd_strerror(ret));
}

// Stops the sound at once and releases the device, the decoder and the chunk.
void FreeMusic()
{
    releaseMusic();
}
