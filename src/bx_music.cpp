// bx_music.cpp - the soundtrack: "data/mantra.ogg" decoded chunk by chunk with libvorbisfile
// and written to the ALSA playback device "default". There is no audio thread: the frame loop
// calls SyncPlay once per frame, and SyncPlay tops the device's buffer up.
//
// Picture and sound keep one time base. Once the device plays, every top-up turns the delay
// it reports into a report of the position heard for the clock that follows the sound
// (sound_clock.cpp, whose rules place and move the clock): a sound card's clock and the
// system's can part (the test services' null sink by 0.17 ms a second), and left alone the
// picture would be tens of milliseconds off by the end. After an underrun the stream skips
// to the frame the clock will show when it is heard, so the beat stays on the beat.
//
// Safe forms kept here: without a device, without a readable Ogg Vorbis file, with a device
// that refuses the stream's layout or rate, or once the device is gone, the demo runs
// silently and no later call touches the decoder or the device. After the end of the stream
// (or a fatal decoding error) the device gets silence, never the last chunk again.
#include "bx_music.h"
#include "bx_time.h"       // getTimeInterval, placeStartTime: the clock the sound follows
#include "monoclock.h"     // monotonicSeconds: when the device starts
#include "sound_clock.h"   // the clock's rules: this module only reports what is heard
#include "vorbis_pcm.h"    // readVorbisPCM, vorbisErrorText

#include <cerrno>     // errno of a failed fopen
#include <cstdlib>    // malloc, free
#include <cstring>    // memset, strerror
#include <algorithm>  // std::min, std::max
#include <cmath>      // std::llround

snd_pcm_t *bx_audio = nullptr;
// The ALSA device the music plays on.
static const char *const DEVICE = "default";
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
static unsigned int music_rate = 0;        // frames a second, of the stream and the device
static bool clock_placed = false;          // the first believable report came (or none will)
static bool rejoin_pending = false;        // recovered from an underrun: skip to the clock
static double began = 0;                   // when writing into the idle device began
static double started = 0;                 // when the device started playing
static snd_pcm_uframes_t written_since = 0;   // frames written since the device was idle
static double path_seconds = 0;            // from the device's start to its first sample heard
// The stream position of the frames written since the writing began: frame `anchor_written`
// of them is the stream's frame `anchor_frame`, and the stream runs on from there (until it
// skips to the clock again).
static snd_pcm_uframes_t anchor_written = 0;
static ogg_int64_t anchor_frame = 0;

// Sound a recovery queues before it starts the device and measures where its sound lands:
// enough that the rest of the top-up is written long before it has played (with a fifth of
// a second, a loaded machine's PulseAudio ran through it while the rest was being written,
// and the sound came back a quarter of a second late).
static const double HEAD_SECONDS = 0.5;
// How long the first start waits for a delay it can believe before it keeps the clock as it is.
static const double PLACING_SECONDS = 1.0;
// A device's clock may run a little fast against the system's (a card's crystal, a sink that
// keeps its own time: PulseAudio's null sink here, by 0.17 ms a second): what it has played
// may run ahead of the time since the writing began by this share of that time.
static const double DEVICE_DRIFT = 0.005;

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
    rejoin_pending = false;
}

// Opens the device and the stream and configures the device; plays nothing yet.
void InitMusic(const char *musicfilename)
{
    // A run never inherits the chunk, buffer or layout of an earlier device.
    bx_frames = DEFAULT_FRAMES;
    device_buffer = 0;
    music_channels = 0;
    music_rate = 0;
    music_ended = false;
    clock_placed = false;
    path_seconds = 0;
    anchor_written = 0;
    anchor_frame = 0;

    int err = snd_pcm_open(&bx_audio, DEVICE, SND_PCM_STREAM_PLAYBACK, 0);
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

    // The stream's own rate, exactly: at any other the music would play at another speed
    // and pitch, and drift from the picture. ALSA may resample to reach it.
    unsigned int rate = (unsigned int)info->rate;
    music_rate = rate;
    if (err >= 0) err = snd_pcm_hw_params_set_rate_resample(bx_audio, hw, 1);
    if (err >= 0) {
        err = snd_pcm_hw_params_set_rate(bx_audio, hw, rate, 0);
        if (err < 0) {
            printf("music: sound device \"%s\" cannot play the stream's %u Hz (%s); the demo runs "
                   "without sound\n", DEVICE, rate, snd_strerror(err));
            snd_pcm_hw_params_free(hw);
            releaseMusic();
            return;
        }
    }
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

// The device failed and cannot be made ready again: it is gone (a USB or Bluetooth output
// unplugged). Said once; the demo plays on without sound instead of failing every frame.
static void deviceGone(int err)
{
    printf("music: sound device \"%s\" is gone (%s); the demo plays on without sound\n", DEVICE,
           snd_strerror(err));
    releaseMusic();
}

// Makes the device ready again after `err` (an underrun, a suspend): ALSA's recovery, then
// a prepare if that failed; 0, or the error that remains.
static int recoverDevice(snd_pcm_t *handle, int err)
{
    err = snd_pcm_recover(handle, err, 0);   // not silent: ALSA names an underrun itself
    if (err < 0)
        err = snd_pcm_prepare(handle);
    return err < 0 ? err : 0;
}

// After a recovery: whether the device still holds what was queued (a write cut short by a
// signal, a suspend resumed with its buffer) rather than starting again empty. Only an empty
// device rejoins the clock: a head written behind a kept queue would be heard twice.
static bool queueKept(snd_pcm_t *handle)
{
    snd_pcm_sframes_t delay = 0;
    return snd_pcm_state(handle) == SND_PCM_STATE_RUNNING && snd_pcm_delay(handle, &delay) >= 0 && delay > 0;
}

// The playing device's delay: the frames a frame written now waits to be heard. False while
// the delay cannot be right: PulseAudio reports 0 until its first timing update, as if all
// had played at once, and no device hears more than has played since the writing began
// (give or take its clock's drift: with a fixed millisecond, a sink 0.17 ms a second fast
// was refused for good after 100 s, and the picture drifted away from the sound from there).
static bool believableDelay(snd_pcm_sframes_t *delay)
{
    if (snd_pcm_state(bx_audio) != SND_PCM_STATE_RUNNING || snd_pcm_delay(bx_audio, delay) < 0 || *delay <= 0)
        return false;
    double played = ((double)written_since - (double)*delay) / music_rate;
    return played <= (monotonicSeconds() - began) * (1 + DEVICE_DRIFT) + 0.001;
}

// Where the clock's origin lies by the sound: the instant at which the stream's first frame
// is heard, were it played at the pace of the frames written since the stream last skipped
// (the next of them is heard `delay` frames from now). False while the device cannot say.
static bool originBySound(double *origin)
{
    snd_pcm_sframes_t delay = 0;
    if (!believableDelay(&delay))
        return false;
    double now = monotonicSeconds();
    double next = (double)anchor_frame + (double)(written_since - anchor_written);   // stream frame
    *origin = now - (next - (double)delay) / music_rate;
    return true;
}

// Reports to the clock where the sound is, when the device can say. The way from the
// device's start to the listener is kept for the recoveries; without a believable delay for a
// second after the start, the clock runs on as it is.
static void followSound()
{
    double origin = 0, now = monotonicSeconds();
    if (!originBySound(&origin)) {
        if (!clock_placed && now - began > PLACING_SECONDS)
            clock_placed = true;
        return;
    }
    if (!clock_placed) {
        path_seconds = std::max(0.0, origin + (double)anchor_frame / music_rate - started);
        clock_placed = true;
    }
    soundClockHeard(now, now - origin);
    double moved = soundClockOrigin(now);
    if (moved != bx_start_time)
        placeStartTime(moved);
}

// The stream continues at the frame the clock will show when the next frame written is heard.
static void seekToClock(double ahead)
{
    double heard = getTimeInterval() + ahead;
    ogg_int64_t frame = (ogg_int64_t)std::llround(std::max(0.0, heard) * music_rate);
    music_ended = ov_pcm_seek(&bx_music, frame) != 0;   // past the end: silence from here
    anchor_written = written_since;
    anchor_frame = frame;
}

// After a recovery the device is empty while the clock went on: the stream skips the frames
// lost. A head goes first, aimed with the way to the listener measured at the start, and the
// device is started on it; the delay it then reports says when the next frame will be heard,
// and the stream continues from the frame the clock shows then. The frames written come
// back; the queue starts again from one top-up, not the two seconds it held.
static snd_pcm_uframes_t rejoinClock()
{
    rejoin_pending = false;
    queued_after = 0;
    began = monotonicSeconds();
    written_since = 0;
    seekToClock(path_seconds);
    snd_pcm_uframes_t head = std::max(bx_frames, (snd_pcm_uframes_t)(HEAD_SECONDS * music_rate));
    snd_pcm_uframes_t written = 0;
    while (written + bx_frames <= std::min(head, device_buffer)) {
        PlayingMusic(bx_audio);
        if (!bx_audio || rejoin_pending)
            return written;
        written += bx_frames;
    }
    if (snd_pcm_state(bx_audio) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(bx_audio);
    snd_pcm_sframes_t delay = 0;
    if (believableDelay(&delay))
        seekToClock((double)delay / music_rate);
    soundClockRejoined(monotonicSeconds());
    return written;
}

// Writes whole chunks while the device has room, at most a buffer's worth, counting the
// `already` frames a recovery wrote just before; the frames written.
static snd_pcm_uframes_t topUp(snd_pcm_sframes_t avail, snd_pcm_uframes_t already)
{
    // A device that consumes instantly always reports room: the written count bounds it.
    // The queue grows by a step per top-up up to its limit (a device that consumes
    // instantly shows nothing queued, so for it the step bounds a top-up too).
    snd_pcm_uframes_t queued = queuedFrames(avail);
    snd_pcm_uframes_t played = queued_after > queued ? queued_after - queued : 0;
    snd_pcm_uframes_t allowed = std::min(device_buffer, 2 * played + std::max(STEP_FRAMES, bx_frames));
    allowed -= std::min(allowed, already);
    snd_pcm_uframes_t written = 0;
    while (avail >= (snd_pcm_sframes_t)bx_frames && written + bx_frames <= allowed &&
           queuedFrames(avail) + bx_frames <= queue_limit) {
        PlayingMusic(bx_audio);
        if (!bx_audio || rejoin_pending)
            return written;   // gone, or recovered from a failed write
        written += bx_frames;
        avail = snd_pcm_avail_update(bx_audio);
    }
    if (avail >= 0)
        queued_after = queuedFrames(avail);
    return written;
}

// Tops the device up with whole chunks; after an underrun, rejoins the clock first.
void SyncPlay()
{
    if (!bx_audio)
        return;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(bx_audio);
    if (avail < 0) {
        // Typically an underrun after a long frame: report it and make the device ready
        // again; the same frame queues the music from where the clock is.
        printf("update error: %s\n", snd_strerror((int)avail));
        int err = recoverDevice(bx_audio, (int)avail);
        if (err < 0) {
            deviceGone(err);
            return;
        }
        rejoin_pending = !queueKept(bx_audio);
    }
    // Twice at most: a write that fails and recovers in the first pass rejoins in the second.
    for (int pass = 0; pass < 2 && bx_audio; pass++) {
        snd_pcm_uframes_t head = rejoin_pending ? rejoinClock() : 0;
        if (!bx_audio)
            return;
        if (rejoin_pending)
            continue;
        bool idle = snd_pcm_state(bx_audio) == SND_PCM_STATE_PREPARED;
        if (idle && head == 0) {
            began = monotonicSeconds();
            written_since = 0;
            anchor_written = 0;
            anchor_frame = ov_pcm_tell(&bx_music);
        }
        avail = snd_pcm_avail_update(bx_audio);
        if (avail < 0)
            return;   // reported and recovered by the next frame
        topUp(avail, head);
        if (!bx_audio)
            return;
        if (idle && snd_pcm_state(bx_audio) == SND_PCM_STATE_RUNNING)
            started = monotonicSeconds();
        if (!rejoin_pending)
            break;
    }
    if (bx_audio)
        followSound();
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

// Decodes one chunk and writes it to `handle`, recovering from a failed write; a device
// that cannot recover is closed.
void PlayingMusic(snd_pcm_t *handle)
{
    if (!bx_audio_buffer)
        return;
    fillChunk();
    int ret = (int)snd_pcm_writei(handle, bx_audio_buffer, bx_frames);
    if (ret >= 0) {
        written_since += (snd_pcm_uframes_t)ret;
        return;
    }
    puts("Recover");
    ret = recoverDevice(handle, ret);
    if (ret < 0) {
        printf("Underrun %s\n", snd_strerror(ret));
        deviceGone(ret);
        return;
    }
    if (queueKept(handle)) {
        // The chunk is lost, the queue plays on: the stream's place is where the decoder is.
        anchor_written = written_since;
        anchor_frame = ov_pcm_tell(&bx_music);
        return;
    }
    rejoin_pending = true;   // the device is empty now: the stream rejoins the clock
}

// Stops the sound at once and releases the device, the decoder and the chunk.
void FreeMusic()
{
    releaseMusic();
}
