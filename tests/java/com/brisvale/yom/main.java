package com.brisvale.yom;

// The Java host's side of the game for tests: the static methods the native library calls.
public class main {
    private static String s_lastDownload = "";
    private static int s_downloadCount = 0;

    public static String getMacAddress() { return "02:00:00:00:00:01"; }

    public static String getAppVersion() { return "1.2.3"; }

    public static void download(String url) {
        s_lastDownload = url;
        s_downloadCount++;
    }

    public static String lastDownload() { return s_lastDownload; }

    public static int downloadCount() { return s_downloadCount; }

    public static boolean checkSdCard() { return false; }

    // Loads the game library as the activity does at start.
    public static void loadGame() { System.loadLibrary("game"); }
}
