package eng.jvmtest;

// Calls a native of the test from a Java thread of its own, as a host's UI thread would.
public class BridgeProbe {
    public static native String nativeRoundTrip(String text);

    public static String roundTripOnJavaThread(final String text) throws InterruptedException {
        final String[] result = new String[1];
        Thread t = new Thread(() -> result[0] = nativeRoundTrip(text), "host-ui");
        t.start();
        t.join();
        return result[0];
    }
}
