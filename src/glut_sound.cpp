// glut_sound.cpp - the GLUT program's sound: one music track played once through OpenAL Soft,
// and its play position as the demo clock.
//
// The track is streamed, never decoded whole: decoding 334 s up front would hold start-up for
// seconds. Loading decodes the first QUEUE_BUFFERS chunks (about 1.5 s of sound) into OpenAL
// buffers queued on one source; once the track plays, a feeder thread of this layer takes each
// played buffer off the queue, counts its frames, refills it with the next chunk and queues
// it again. The position is the frames of the buffers taken off plus the source's offset in
// the ones still queued, so it is exact to the sample however the stream is cut; one lock
// keeps the count and the queue in step between the feeder and the frame's reading.
//
// The mixer runs at the track's own rate, and the channels go to the outputs unpanned, so what
// the device gets is the decoded track. The clock never stops or steps back: after the last
// sample, and from the start when there is no device or no readable track, it is the last
// position plus a monotonic clock.
#include "glut_sound.h"
#include "vorbis_pcm.h"    // readVorbisPCM, vorbisErrorText

#include <AL/al.h>            // sources, buffers, queues, offsets
#include <AL/alc.h>           // device and context
#include <AL/alext.h>         // AL_DIRECT_CHANNELS_SOFT
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>  // ov_open, ov_read: the track, decoded to 16-bit samples
#include <cerrno>             // errno of a failed fopen
#include <cstdint>            // int16_t, uint64_t
#include <cstdio>             // printf, fopen
#include <cstring>            // strerror
#include <condition_variable> // the feeder's wake-up
#include <mutex>              // the queue and the played count, shared with the feeder
#include <thread>             // the feeder
#include "monoclock.h"        // monotonicSeconds: the clock without sound and past the end

static const int QUEUE_BUFFERS = 8;          // chunks queued ahead of the playing one
static const int CHUNK_FRAMES = 8192;        // frames per chunk: 186 ms at 44.1 kHz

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

// Shared with the feeder thread, under queueLock.
static std::mutex queueLock;
static std::condition_variable wake;
static std::thread feeder;
static bool stopping = false;                // the feeder ends at its next wake-up
static uint64_t unqueuedFrames = 0;          // frames of the buffers already played and taken off
static bool decoderDone = false;             // the last chunk is queued: nothing more will come

// The main thread's clock.
static bool playing = false;
static bool clockOnly = false;               // no track playing: clockMs + the monotonic clock
static unsigned clockMs = 0;
static double clockStart = 0;
static uint64_t lastFrames = 0;              // the last reading taken while the track played
static unsigned lastMs = 0;
static double lastClock = 0;
static unsigned frameMs = 0;                 // this frame's reading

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

// Fills buffer slot i with the next chunk and queues it; false at the end of the track.
static bool queueChunk(int i)
{
    int frames = decodeChunk();
    if (frames == 0)
        return false;
    bufferFrames[i] = frames;
    alBufferData(buffers[i], format, pcm, frames * channels * 2, (ALsizei)rate);
    alSourceQueueBuffers(source, 1, &buffers[i]);
    return frames == CHUNK_FRAMES;
}

// The feeder: every 10 ms, takes the played buffers off the queue and refills them. A source
// that ran dry (a machine too busy to feed it) is started again where the sound broke off.
static void feed()
{
    std::unique_lock<std::mutex> lock(queueLock);
    while (!stopping) {
        wake.wait_for(lock, std::chrono::milliseconds(10));
        if (stopping)
            break;
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; processed--) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            int i = slotOf(buffer);
            unqueuedFrames += (uint64_t)bufferFrames[i];
            bufferFrames[i] = 0;
            if (decoderDone)
                continue;
            // The position never depends on the queue's tail, so the frame's reading may go
            // on while the chunk decodes.
            lock.unlock();
            bool more = queueChunk(i);
            lock.lock();
            decoderDone = !more;
        }
        ALint state = 0, queued = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (state == AL_STOPPED && queued > 0)
            alSourcePlay(source);
    }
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
    // Stereo goes to left and right as it is, not placed in a virtual room.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);

    unqueuedFrames = 0;
    decoderDone = false;
    bool more = true;
    int queued = 0;
    for (int i = 0; i < QUEUE_BUFFERS && more; i++) {
        bufferFrames[i] = 0;
        more = queueChunk(i);
        queued += bufferFrames[i] > 0;
    }
    decoderDone = !more;
    trackReady = queued > 0;   // an empty track plays as silence of no length
}

// Starts the track from its first sample, and the feeder; without a track, the clock alone.
void playSoundTrack()
{
    playing = true;
    lastFrames = 0;
    lastMs = frameMs = 0;
    lastClock = monotonicSeconds();
    if (!trackReady) {
        clockOnly = true;
        clockMs = 0;
        clockStart = lastClock;
        return;
    }
    clockOnly = false;
    stopping = false;
    alSourcePlay(source);
    feeder = std::thread(feed);
}

// Reads the position once for this frame. When the track has played out, the clock goes on
// from the last reading on the monotonic clock, so the demo's timeline keeps running.
void updateSound()
{
    if (!playing)
        return;
    double now = monotonicSeconds();
    if (clockOnly) {
        frameMs = clockMs + (unsigned)((now - clockStart) * 1000.0);
        return;
    }
    ALint state = 0, offset = 0, queued = 0, processed = 0;
    uint64_t frames;
    bool done;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        frames = unqueuedFrames + (uint64_t)offset;
        done = decoderDone;
    }
    if (state == AL_STOPPED && done && queued == processed) {
        clockOnly = true;
        clockMs = lastMs;
        clockStart = lastClock;
        frameMs = clockMs + (unsigned)((now - clockStart) * 1000.0);
        return;
    }
    // A source caught between running dry and being refilled reads offset 0: hold the last.
    if (frames < lastFrames)
        frames = lastFrames;
    lastFrames = frames;
    lastMs = frameMs = (unsigned)(frames * 1000 / (uint64_t)rate);
    lastClock = now;
}

// This frame's position in milliseconds.
unsigned soundTrackPosition()
{
    return frameMs;
}

// Ends the feeder, stops the sound and releases the track.
void freeSoundTrack()
{
    if (feeder.joinable()) {
        {
            std::lock_guard<std::mutex> lock(queueLock);
            stopping = true;
        }
        wake.notify_one();
        feeder.join();
    }
    releaseTrack();
    playing = clockOnly = false;
    frameMs = 0;
}

// Closes the output.
void closeSoundDevice()
{
    if (device)
        alcCloseDevice(device);
    device = nullptr;
}
