package eng.jvmtest;

// The engine's Java test host: static methods the bridge calls, and the load of the probe library.
public class Host {
    public static String version() { return "1.2.3"; }

    // Text as the host received it: its length in code points, then the text itself.
    public static String echo(String text) {
        return text.codePointCount(0, text.length()) + ":" + text;
    }

    public static double mix(boolean z, int i, long j, float f, double d) {
        return (z ? 1000.0 : 0.0) + i + j + f + d;
    }

    public static long twice(long v) { return v * 2; }

    public static float half(float v) { return v / 2; }

    public static String nothing() { return null; }

    public static void fail(String why) { throw new IllegalStateException(why); }

    // Loads the engine's probe library, as an activity loads its native library at start.
    public static void load() { System.loadLibrary("eng_jvm_probe"); }
}
