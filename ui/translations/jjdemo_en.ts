<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>TForm1</name>
    <message>
        <source>Multi-threaded task reference</source>
        <translation>Multi-threaded task reference</translation>
    </message>
    <message>
        <source>A coordinator hands work units to worker threads; their progress lines appear in the log. Ctrl+Q quits.</source>
        <translation>A coordinator hands work units to worker threads; their progress lines appear in the log. Ctrl+Q quits.</translation>
    </message>
    <message>
        <source>Run log</source>
        <translation>Run log</translation>
    </message>
    <message>
        <source>Every progress line of the runs, in the order it arrived.</source>
        <translation>Every progress line of the runs, in the order it arrived.</translation>
    </message>
    <message>
        <source>Multi-threaded test</source>
        <translation>Multi-threaded test</translation>
    </message>
    <message>
        <source>Starts a run: the worker threads process every work unit. Unavailable until the run ends.</source>
        <translation>Starts a run: the worker threads process every work unit. Unavailable until the run ends.</translation>
    </message>
</context>
</TS>
