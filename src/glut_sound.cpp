// glut_sound.cpp - the GLUT program's sound: one music track played once through OpenAL Soft,
// and the position being heard as the demo clock.
//
// The track is streamed, never decoded whole: decoding 334 s up front would hold start-up for
// seconds. Loading decodes the first QUEUE_BUFFERS chunks (about 1.5 s of sound) into OpenAL
// buffers queued on one source; once the track plays, a feeder thread of this layer takes each
// played buffer off the queue, counts its frames, refills it with the next chunk and queues
// it again. The mixed position is the frames of the buffers taken off plus the source's offset
// in the ones still queued; one lock keeps the count and the queue in step between the feeder
// and the frame's reading.
//
// The clock. OpenAL moves a source's offset once per mixer update (10 to 25 ms), and what it
// mixes is heard only after the output's latency (60 to 80 ms through PulseAudio). With
// AL_SOFT_source_latency each frame reads the offset together with that latency, so the
// position heard is the offset less the latency; where the reading still moves in steps (an
// output that reports no latency of its own), the position is the last reported one plus the
// monotonic time since it was reported. The clock the demo sees runs on the monotonic clock
// and is pulled toward that position slowly (an error shrinks with a time constant of half a
// second, the pace staying within 10 % of real time), so it never steps back, never judders
// with the mixer's steps and never drifts from the sound. It waits at 0 until the first sample
// is heard, stands while the source has run dry, and jumps only forward, when the sound is far
// ahead. Without the extension the position is the mixed one, without the latency.
//
// The mixer runs at the track's own rate, and the channels go to the outputs unpanned, so what
// the device gets is the decoded track. After the last sample, and from the start when there
// is no device or no readable track, the clock runs on the monotonic clock alone.
#include "glut_sound.h"
#include "vorbis_pcm.h"    // readVorbisPCM, vorbisErrorText

#include <AL/al.h>            // sources, buffers, queues, offsets
#include <AL/alc.h>           // device and context
#include <AL/alext.h>         // AL_DIRECT_CHANNELS_SOFT, AL_SOFT_source_latency
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>  // ov_open, ov_read: the track, decoded to 16-bit samples
#include <algorithm>          // std::min, std::max
#include <atomic>             // the feeder's stop flag
#include <cerrno>             // errno of a failed fopen
#include <chrono>             // the feeder's pace
#include <cstdint>            // int16_t, uint64_t
#include <cstdio>             // printf, fopen
#include <cstdlib>            // atexit
#include <cstring>            // strerror
#include <mutex>              // the queue and the played count, shared with the feeder
#include <thread>             // the feeder
#include "monoclock.h"        // monotonicSeconds: the clock between readings and without sound

static const int QUEUE_BUFFERS = 8;          // chunks queued ahead of the playing one
static const int CHUNK_FRAMES = 8192;        // frames per chunk: 186 ms at 44.1 kHz
static const double SLEW_TIME = 0.5;         // seconds in which the clock takes up an error
static const double MAX_SLEW = 0.1;          // the clock's pace stays within 1 +- this
static const double FAR = 0.1;               // an error larger than this is not slewed away

static ALCdevice *device = nullptr;
static ALCcontext *context = nullptr;
static ALuint source = 0;
static ALuint buffers[QUEUE_BUFFERS];
static int bufferFrames[QUEUE_BUFFERS];      // frames held by each buffer of the queue
static OggVorbis_File track;
static bool trackOpen = false;               // `track` holds a stream that ov_clear releases
static bool trackReady = false;              // buffers are queued: playSoundTrack plays them
static ALenum format = 0;
static long rate = 0;
static int channels = 0;
static int16_t pcm[CHUNK_FRAMES * 2];        // one decoded chunk, mono or stereo
static char trackName[256];                  // the track's path, for messages
static LPALGETSOURCEDVSOFT getOffsetLatency = nullptr;   // AL_SOFT_source_latency, when offered
static double reportHold = 0.05;             // how long a reported position is carried forward

// Shared with the feeder thread, under queueLock.
static std::mutex queueLock;
// A pointer, not an object: a process that ends while the music plays (exit from a fatal X or
// toolkit error) must never meet a joinable thread's destructor, which would abort it.
static std::thread *feeder = nullptr;
static std::atomic<bool> stopping{false};    // the feeder ends at its next turn
static uint64_t unqueuedFrames = 0;          // frames of the buffers already played and taken off
static bool decoderDone = false;             // the last chunk is queued: nothing more will come

// The main thread's clock.
enum ClockMode { STILL, FREE, FOLLOWING };   // not started, monotonic alone, following the sound
static ClockMode mode = STILL;
static bool soundHeard = false;              // the first sample has been heard
static double clockTime = 0;                 // the clock's reading ...
static double clockAt = 0;                   // ... at this monotonic time
static double reportPos = -1;                // the last position the sound reported ...
static double reportAt = 0;                  // ... first seen at this monotonic time

// Decodes up to CHUNK_FRAMES frames into pcm; fewer only at the end of the stream (or where it
// breaks off, which is said once).
static int decodeChunk()
{
    int error = 0;
    long got = readVorbisPCM(&track, (char *)pcm, CHUNK_FRAMES * channels * 2, &error);
    if (error < 0)
        printf("SOUND: [%s] decoding stopped (%s); the rest is silence\n", trackName, vorbisErrorText(error));
    return (int)(got / (channels * 2));
}

// The slot of a buffer name in `buffers`.
static int slotOf(ALuint buffer)
{
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        if (buffers[i] == buffer)
            return i;
    return 0;
}

// Fills buffer slot i with the `frames` decoded into pcm and queues it.
static void queueDecoded(int i, int frames)
{
    bufferFrames[i] = frames;
    alBufferData(buffers[i], format, pcm, frames * channels * 2, (ALsizei)rate);
    alSourceQueueBuffers(source, 1, &buffers[i]);
}

// Fills buffer slot i with the next chunk and queues it; false at the end of the track.
static bool queueChunk(int i)
{
    int frames = decodeChunk();
    if (frames > 0)
        queueDecoded(i, frames);
    return frames == CHUNK_FRAMES;
}

// A slot whose buffer is off the queue, or -1.
static int freeSlot()
{
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        if (bufferFrames[i] == 0)
            return i;
    return -1;
}

// Takes `count` buffers off the head of the queue, counting their frames as played.
static void unqueuePlayed(int count)
{
    for (; count > 0; count--) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        int i = slotOf(buffer);
        unqueuedFrames += (uint64_t)bufferFrames[i];
        bufferFrames[i] = 0;
    }
}

// The feeder: every 10 ms, takes the played buffers off the queue and refills them. A source
// that ran dry (a machine too busy to feed it) goes on where the sound broke off, and nothing
// is played twice. OpenAL counts every buffer of a stopped source as processed, also one
// queued after it stopped, and a stopped source starts again from the head of its queue. So
// no buffer is left on a stopped source's queue unplayed unless the source starts at once:
// after each chunk is queued the state is read, and if the source has stopped, everything
// queued before that chunk has played; it comes off, and the source starts with the chunk.
static void feed()
{
    while (!stopping) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::unique_lock<std::mutex> lock(queueLock);
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        unqueuePlayed(processed);
        for (int i = freeSlot(); i >= 0 && !decoderDone && !stopping; i = freeSlot()) {
            // The position never depends on the queue's tail, so the frame's reading goes on
            // while the chunk decodes.
            lock.unlock();
            int frames = decodeChunk();
            lock.lock();
            decoderDone = frames < CHUNK_FRAMES;
            if (frames == 0)
                break;
            queueDecoded(i, frames);
            ALint state = 0, queued = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
                unqueuePlayed(queued - 1);
                alSourcePlay(source);
            }
        }
    }
}

// Ends the feeder and waits for it. Also run at exit, so a process that ends during playback
// never has the feeder inside OpenAL while the library shuts down.
static void stopFeeder()
{
    if (!feeder)
        return;
    stopping = true;
    feeder->join();
    delete feeder;
    feeder = nullptr;
}

// Releases the OpenAL objects and the decoder; the device stays open.
static void releaseTrack()
{
    if (source) {
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(QUEUE_BUFFERS, buffers);
        source = 0;
    }
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (trackOpen)
        ov_clear(&track);   // closes the file too
    trackOpen = false;
    trackReady = false;
}

// Opens the system's default output.
bool openSoundDevice()
{
    device = alcOpenDevice(nullptr);
    if (!device)
        printf("SOUND: no sound device (OpenAL Soft opened no output); the demo runs silently\n");
    return device != nullptr;
}

// Opens the track, sets the mixer to its rate and queues its first chunks.
void loadSoundTrack(const char *path)
{
    if (!device)
        return;   // already said: the clock alone will run
    FILE *file = fopen(path, "rb");
    if (!file) {
        printf("SOUND: [%s] cannot be opened (%s); the demo runs silently\n", path, strerror(errno));
        return;
    }
    int err = ov_open(file, &track, nullptr, 0);
    if (err < 0) {
        printf("SOUND: [%s] is not an Ogg Vorbis stream (%s); the demo runs silently\n", path,
               vorbisErrorText(err));
        fclose(file);
        return;
    }
    trackOpen = true;
    snprintf(trackName, sizeof trackName, "%s", path);
    vorbis_info *info = ov_info(&track, -1);
    channels = info->channels;
    rate = info->rate;
    if (channels != 1 && channels != 2) {
        printf("SOUND: [%s] has %d channels, only mono and stereo play; the demo runs silently\n", path,
               channels);
        releaseTrack();
        return;
    }
    format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;

    const ALCint attributes[] = {ALC_FREQUENCY, (ALCint)rate, 0};
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        printf("SOUND: the sound device takes no %ld Hz stream for [%s]; the demo runs silently\n", rate, path);
        releaseTrack();
        return;
    }
    alGetError();
    alGenSources(1, &source);
    alGenBuffers(QUEUE_BUFFERS, buffers);
    if (alGetError() != AL_NO_ERROR) {
        printf("SOUND: OpenAL gave no source for [%s]; the demo runs silently\n", path);
        source = 0;
        releaseTrack();
        return;
    }
    // The offset with the output's latency, where OpenAL offers it; a reported position is
    // carried forward for at most two mixer updates.
    getOffsetLatency = nullptr;
    if (alIsExtensionPresent("AL_SOFT_source_latency"))
        getOffsetLatency = (LPALGETSOURCEDVSOFT)alGetProcAddress("alGetSourcedvSOFT");
    ALCint refresh = 0;
    alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
    reportHold = refresh > 0 ? 2.0 / refresh : 0.05;
    // Stereo goes to left and right as it is, not placed in a virtual room.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);

    unqueuedFrames = 0;
    decoderDone = false;
    bool more = true;
    int queued = 0;
    for (int i = 0; i < QUEUE_BUFFERS; i++)
        bufferFrames[i] = 0;
    for (int i = 0; i < QUEUE_BUFFERS && more; i++) {
        more = queueChunk(i);
        queued += bufferFrames[i] > 0;
    }
    decoderDone = !more;
    trackReady = queued > 0;   // an empty track plays as silence of no length
}

// Starts the track from its first sample, and the feeder; without a track, the clock alone.
void playSoundTrack()
{
    clockTime = 0;
    clockAt = monotonicSeconds();
    reportPos = -1;
    soundHeard = false;
    if (!trackReady) {
        mode = FREE;
        return;
    }
    mode = FOLLOWING;
    stopping = false;
    alSourcePlay(source);
    try {
        feeder = new std::thread(feed);
    } catch (const std::exception &) {   // no thread: the queued seconds play, then the clock runs on
        printf("SOUND: [%s] no thread to stream the music; it stops after its first seconds\n", trackName);
    }
    static bool stopAtExit = false;
    if (!stopAtExit)
        atexit(stopFeeder);
    stopAtExit = true;
}

// The position being heard, from this frame's reading of the source (under queueLock); false
// when the source is not playing.
static bool readHeard(double *heard, bool *ended)
{
    ALint state = 0;
    std::lock_guard<std::mutex> lock(queueLock);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    *ended = state == AL_STOPPED && decoderDone;   // stopped with nothing more to come
    if (state != AL_PLAYING)
        return false;
    double played = (double)unqueuedFrames / (double)rate;
    if (getOffsetLatency) {
        ALdouble offsetLatency[2] = {0, 0};
        getOffsetLatency(source, AL_SEC_OFFSET_LATENCY_SOFT, offsetLatency);
        *heard = played + offsetLatency[0] - offsetLatency[1];
    } else {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        *heard = played + (double)offset / (double)rate;
    }
    return true;
}

// Advances the clock to now, following the sound (see the top of this file).
void updateSound()
{
    double now = monotonicSeconds();
    double dt = now - clockAt;
    clockAt = now;
    if (mode == STILL)
        return;
    if (mode == FREE) {
        clockTime += dt;
        return;
    }
    double heard = 0;
    bool ended = false;
    if (!readHeard(&heard, &ended)) {
        if (ended)
            mode = FREE;   // the track has played out: on from here at the pace of real time
        if (ended && soundHeard)
            clockTime += dt;
        return;   // dry, or not started: the clock stands with the sound
    }
    // A reading that has not moved since the last report is carried forward by the time since;
    // a report that moves at every frame is used as it is.
    if (heard != reportPos) {
        reportPos = heard;
        reportAt = now;
    }
    double sound = reportPos + std::min(now - reportAt, reportHold);
    if (!soundHeard) {
        if (sound <= 0)
            return;   // the first sample is not heard yet: the picture waits at 0
        soundHeard = true;
        clockTime = sound;
        return;
    }
    double predicted = clockTime + dt;
    double error = sound - predicted;
    if (error > FAR)
        clockTime = sound;   // far behind the sound: forward at once
    else if (error < -FAR)
        ;                    // far ahead (the sound stalled): stand until it comes near
    else {
        double pull = error * std::min(1.0, dt / SLEW_TIME);
        clockTime = predicted + std::max(-MAX_SLEW * dt, std::min(MAX_SLEW * dt, pull));
    }
}

// This frame's reading, in seconds.
double soundTrackTime()
{
    return clockTime;
}

// Ends the feeder, stops the sound and releases the track.
void freeSoundTrack()
{
    stopFeeder();
    releaseTrack();
    mode = STILL;
    clockTime = 0;
}

// Closes the output.
void closeSoundDevice()
{
    if (device)
        alcCloseDevice(device);
    device = nullptr;
}
