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
<context>
    <name>TKnobs</name>
    <message>
        <source>workers</source>
        <translation>workers</translation>
    </message>
    <message>
        <source>Worker threads in the next run</source>
        <translation>Worker threads in the next run</translation>
    </message>
    <message>
        <source>units</source>
        <translation>units</translation>
    </message>
    <message>
        <source>Work units in the next run</source>
        <translation>Work units in the next run</translation>
    </message>
    <message>
        <source>fail every</source>
        <translation>fail every</translation>
    </message>
    <message>
        <source>Every Nth request that gets a unit fails and puts it back (never, or 2 and up)</source>
        <translation>Every Nth request that gets a unit fails and puts it back (never, or 2 and up)</translation>
    </message>
    <message>
        <source>pause</source>
        <translation>pause</translation>
    </message>
    <message>
        <source>Each worker&apos;s pause between units</source>
        <translation>Each worker&apos;s pause between units</translation>
    </message>
    <message>
        <source>work</source>
        <translation>work</translation>
    </message>
    <message>
        <source>How long the work on a unit blocks, as a job waiting for a disk would</source>
        <translation>How long the work on a unit blocks, as a job waiting for a disk would</translation>
    </message>
    <message>
        <source>UI per line</source>
        <translation>UI per line</translation>
    </message>
    <message>
        <source>How long the UI thread is busy with each line: a slow window. The worker waits for it holding the lock</source>
        <translation>How long the UI thread is busy with each line: a slow window. The worker waits for it holding the lock</translation>
    </message>
    <message>
        <source>Next run:</source>
        <translation>Next run:</translation>
    </message>
    <message>
        <source>What if the run were made of other numbers? They apply from the next run.</source>
        <translation>What if the run were made of other numbers? They apply from the next run.</translation>
    </message>
    <message>
        <source> (from the next run)</source>
        <translation> (from the next run)</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>never</source>
        <translation>never</translation>
    </message>
    <message>
        <source>hand-over</source>
        <translation>hand-over</translation>
    </message>
    <message>
        <source>blocking</source>
        <translation>blocking</translation>
    </message>
    <message>
        <source>posted</source>
        <translation>posted</translation>
    </message>
    <message>
        <source>blocking: each worker waits, holding the lock, until the UI thread has shown its line; posted: it queues the line and goes on, in the same order</source>
        <translation>blocking: each worker waits, holding the lock, until the UI thread has shown its line; posted: it queues the line and goes on, in the same order</translation>
    </message>
</context>
<context>
    <name>TLegend</name>
    <message>
        <source>works</source>
        <translation>works</translation>
    </message>
    <message>
        <source>failed, unit put back</source>
        <translation>failed, unit put back</translation>
    </message>
    <message>
        <source>waits for lock</source>
        <translation>waits for lock</translation>
    </message>
    <message>
        <source>holds lock</source>
        <translation>holds lock</translation>
    </message>
    <message>
        <source>holds it, waits for UI</source>
        <translation>holds it, waits for UI</translation>
    </message>
    <message>
        <source>pause</source>
        <translation>pause</translation>
    </message>
    <message>
        <source>queue at the lock</source>
        <translation>queue at the lock</translation>
    </message>
    <message>
        <source>failed unit re-taken</source>
        <translation>failed unit re-taken</translation>
    </message>
    <message>
        <source>lock handed on</source>
        <translation>lock handed on</translation>
    </message>
    <message>
        <source>Each worker&apos;s trail has three stripes:</source>
        <translation>Each worker&apos;s trail has three stripes:</translation>
    </message>
    <message>
        <source>top: waits for the lock</source>
        <translation>top: waits for the lock</translation>
    </message>
    <message>
        <source>middle: holds the lock (dotted: waits for UI)</source>
        <translation>middle: holds the lock (dotted: waits for UI)</translation>
    </message>
    <message>
        <source>bottom: works (red: failed)</source>
        <translation>bottom: works (red: failed)</translation>
    </message>
    <message>
        <source>worker fault: it stops</source>
        <translation>worker fault: it stops</translation>
    </message>
    <message>
        <source>holds it, waits for room in the UI queue</source>
        <translation>holds it, waits for room in the UI queue</translation>
    </message>
    <message>
        <source>UI thread&apos;s own work</source>
        <translation>UI thread&apos;s own work</translation>
    </message>
</context>
<context>
    <name>TPresets</name>
    <message>
        <source>The designed run</source>
        <translation>The designed run</translation>
    </message>
    <message>
        <source>The workers spend most of their time in their pauses; the lock is seldom asked for twice at once.</source>
        <translation>The workers spend most of their time in their pauses; the lock is seldom asked for twice at once.</translation>
    </message>
    <message>
        <source>A slow UI thread</source>
        <translation>A slow UI thread</translation>
    </message>
    <message>
        <source>Each line keeps the UI thread busy 5 ms while its worker holds the lock: the others queue at the lock behind it.</source>
        <translation>Each line keeps the UI thread busy 5 ms while its worker holds the lock: the others queue at the lock behind it.</translation>
    </message>
    <message>
        <source>A slow UI thread, 20 workers</source>
        <translation>A slow UI thread, 20 workers</translation>
    </message>
    <message>
        <source>Four times the workers, hardly more units a second: the lock, held while lines are shown, is the ceiling.</source>
        <translation>Four times the workers, hardly more units a second: the lock, held while lines are shown, is the ceiling.</translation>
    </message>
    <message>
        <source>No pause</source>
        <translation>No pause</translation>
    </message>
    <message>
        <source>Nothing but the lock and the UI thread between one unit and the next: the pattern&apos;s own ceiling. Zoom in to see single units.</source>
        <translation>Nothing but the lock and the UI thread between one unit and the next: the pattern&apos;s own ceiling. Zoom in to see single units.</translation>
    </message>
    <message>
        <source>Slow work, 20 workers</source>
        <translation>Slow work, 20 workers</translation>
    </message>
    <message>
        <source>The work runs outside the lock, so the workers overlap: more workers make more units a second, up to the lock&apos;s ceiling.</source>
        <translation>The work runs outside the lock, so the workers overlap: more workers make more units a second, up to the lock&apos;s ceiling.</translation>
    </message>
    <message>
        <source>Your own numbers: the run panel&apos;s summary says what bound the run.</source>
        <translation>Your own numbers: the run panel&apos;s summary says what bound the run.</translation>
    </message>
    <message>
        <source>Experiment:</source>
        <translation>Experiment:</translation>
    </message>
    <message>
        <source>Sets the knobs below for an experiment, from the next run; the run panel&apos;s summary then says what bound the run.</source>
        <translation>Sets the knobs below for an experiment, from the next run; the run panel&apos;s summary then says what bound the run.</translation>
    </message>
    <message>
        <source>your own</source>
        <translation>your own</translation>
    </message>
    <message>
        <source>Experiment</source>
        <translation>Experiment</translation>
    </message>
</context>
<context>
    <name>TRunPair</name>
    <message>
        <source>posted hand-over</source>
        <translation>posted hand-over</translation>
    </message>
    <message>
        <source>blocking hand-over</source>
        <translation>blocking hand-over</translation>
    </message>
    <message>
        <source>%1 workers, %2 units, fail every %3, pause %4 ms, work %5 ms, UI %6 ms per line</source>
        <translation>%1 workers, %2 units, fail every %3, pause %4 ms, work %5 ms, UI %6 ms per line</translation>
    </message>
    <message>
        <source>Previous run: run %1</source>
        <translation>Previous run: run %1</translation>
    </message>
    <message>
        <source>This run: run %1</source>
        <translation>This run: run %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1
%2

%3
%4</source>
        <translation>%1
%2

%3
%4</translation>
    </message>
</context>
<context>
    <name>TRunSummaryView</name>
    <message>
        <source>%1 µs</source>
        <translation>%1 µs</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>no limit</source>
        <translation>no limit</translation>
    </message>
    <message>
        <source>%1 units/s</source>
        <translation>%1 units/s</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>held %1 per unit, %2 of it waiting for the UI thread</source>
        <translation>held %1 per unit, %2 of it waiting for the UI thread</translation>
    </message>
    <message>
        <source>; %1 per unit between holders</source>
        <translation>; %1 per unit between holders</translation>
    </message>
    <message>
        <source>busy %1 of the run</source>
        <translation>busy %1 of the run</translation>
    </message>
    <message>
        <source>working %1, waiting for the lock %2, holding it %3, holding it while waiting for the UI thread %4, pausing %5</source>
        <translation>working %1, waiting for the lock %2, holding it %3, holding it while waiting for the UI thread %4, pausing %5</translation>
    </message>
    <message>
        <source>The UI thread bound this run: the lock was held %1 per unit, %2 of it waiting for the UI thread, so at most %3 whatever the number of workers; this run made %4.</source>
        <translation>The UI thread bound this run: the lock was held %1 per unit, %2 of it waiting for the UI thread, so at most %3 whatever the number of workers; this run made %4.</translation>
    </message>
    <message>
        <source>The lock bound this run: it was held %1 per unit, %2 of it waiting for the UI thread, so at most %3 whatever the number of workers; this run made %4.</source>
        <translation>The lock bound this run: it was held %1 per unit, %2 of it waiting for the UI thread, so at most %3 whatever the number of workers; this run made %4.</translation>
    </message>
    <message>
        <source>The run&apos;s spans do not tell its ceiling; this run made %1.</source>
        <translation>The run&apos;s spans do not tell its ceiling; this run made %1.</translation>
    </message>
    <message>
        <source>The run&apos;s spans do not tell its ceiling.</source>
        <translation>The run&apos;s spans do not tell its ceiling.</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <translation>%1: %2.</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>busy %1 of the run: lines %2, its own work %3 (painting %4, input %5, timers %6, other events %7)</source>
        <translation>busy %1 of the run: lines %2, its own work %3 (painting %4, input %5, timers %6, other events %7)</translation>
    </message>
    <message>
        <source>The pauses bound this run: the worker took %1 per unit besides waiting for the lock, %2 of it pausing, so about %3 with one worker; this run made %4.</source>
        <translation>The pauses bound this run: the worker took %1 per unit besides waiting for the lock, %2 of it pausing, so about %3 with one worker; this run made %4.</translation>
    </message>
    <message>
        <source>The pauses bound this run: each of the %1 workers took %2 per unit besides waiting for the lock, %3 of it pausing, so about %4 with %1 workers; this run made %5.</source>
        <translation>The pauses bound this run: each of the %1 workers took %2 per unit besides waiting for the lock, %3 of it pausing, so about %4 with %1 workers; this run made %5.</translation>
    </message>
    <message>
        <source>The work bound this run: the worker took %1 per unit besides waiting for the lock, %2 of it asking, working and reporting, so about %3 with one worker; this run made %4.</source>
        <translation>The work bound this run: the worker took %1 per unit besides waiting for the lock, %2 of it asking, working and reporting, so about %3 with one worker; this run made %4.</translation>
    </message>
    <message>
        <source>The work bound this run: each of the %1 workers took %2 per unit besides waiting for the lock, %3 of it asking, working and reporting, so about %4 with %1 workers; this run made %5.</source>
        <translation>The work bound this run: each of the %1 workers took %2 per unit besides waiting for the lock, %3 of it asking, working and reporting, so about %4 with %1 workers; this run made %5.</translation>
    </message>
    <message>
        <source>The UI thread bound this run: it spent %1 per unit showing lines, so at most %2 whatever the number of workers; this run made %3.</source>
        <translation>The UI thread bound this run: it spent %1 per unit showing lines, so at most %2 whatever the number of workers; this run made %3.</translation>
    </message>
</context>
<context>
    <name>TRunView</name>
    <message>
        <source>free</source>
        <translation>free</translation>
    </message>
    <message>
        <source>held by worker %1</source>
        <translation>held by worker %1</translation>
    </message>
    <message numerus="yes">
        <source>, %n waiting</source>
        <translation>
            <numerusform>, %n waiting</numerusform>
            <numerusform>, %n waiting</numerusform>
        </translation>
    </message>
    <message>
        <source>idle</source>
        <translation>idle</translation>
    </message>
    <message>
        <source>showing a line of worker %1</source>
        <translation>showing a line of worker %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 s ago</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>now</source>
        <translation>now</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>Save PNG…</source>
        <translation>Save PNG…</translation>
    </message>
    <message>
        <source>Save SVG…</source>
        <translation>Save SVG…</translation>
    </message>
    <message>
        <source>Save trace…</source>
        <translation>Save trace…</translation>
    </message>
    <message>
        <source>%v / %m units</source>
        <translation>%v / %m units</translation>
    </message>
    <message>
        <source>failures: %1</source>
        <translation>failures: %1</translation>
    </message>
    <message>
        <source>Show the whole run (Home)</source>
        <translation>Show the whole run (Home)</translation>
    </message>
    <message>
        <source>Save the timeline as PNG</source>
        <translation>Save the timeline as PNG</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>Save the timeline as SVG</source>
        <translation>Save the timeline as SVG</translation>
    </message>
    <message>
        <source>SVG images (*.svg)</source>
        <translation>SVG images (*.svg)</translation>
    </message>
    <message>
        <source>Save the run&apos;s trace</source>
        <translation>Save the run&apos;s trace</translation>
    </message>
    <message>
        <source>Trace files (*.json)</source>
        <translation>Trace files (*.json)</translation>
    </message>
    <message>
        <source>trails: the last 1.5 s</source>
        <translation>trails: the last 1.5 s</translation>
    </message>
    <message>
        <source>wheel: zoom · drag: pan · click: log lines</source>
        <translation>wheel: zoom · drag: pan · click: log lines</translation>
    </message>
    <message>
        <source>no finished run to save</source>
        <translation>no finished run to save</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>cannot write %1</translation>
    </message>
    <message>
        <source>jjdemo run timeline</source>
        <translation>jjdemo run timeline</translation>
    </message>
    <message>
        <source>Run in progress: %1 of %2 units finished, %3 failures. Each row says what its thread is doing now.</source>
        <translation>Run in progress: %1 of %2 units finished, %3 failures. Each row says what its thread is doing now.</translation>
    </message>
    <message>
        <source>Finished units</source>
        <translation>Finished units</translation>
    </message>
    <message>
        <source>How many of the run&apos;s units are finished.</source>
        <translation>How many of the run&apos;s units are finished.</translation>
    </message>
    <message>
        <source>Requests that failed and put their unit back, this run.</source>
        <translation>Requests that failed and put their unit back, this run.</translation>
    </message>
    <message>
        <source>Run timeline</source>
        <translation>Run timeline</translation>
    </message>
    <message>
        <source>Workers that stopped in this run because an exception left their cycle, each with its report. They work again from the next run.</source>
        <translation>Workers that stopped in this run because an exception left their cycle, each with its report. They work again from the next run.</translation>
    </message>
    <message>
        <source>Worker %1 stopped: %2</source>
        <translation>Worker %1 stopped: %2</translation>
    </message>
    <message>
        <source>%1
Selected: %2</source>
        <translation>%1
Selected: %2</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Draw the previous run above this one, on one time axis</source>
        <translation>Draw the previous run above this one, on one time axis</translation>
    </message>
    <message>
        <source>Compare with the previous run</source>
        <translation>Compare with the previous run</translation>
    </message>
    <message>
        <source>jjdemo run timelines compared</source>
        <translation>jjdemo run timelines compared</translation>
    </message>
    <message>
        <source>lines queued to show: %1</source>
        <translation>lines queued to show: %1</translation>
    </message>
</context>
<context>
    <name>TTimeline</name>
    <message>
        <source>Press the button: each worker&apos;s lane shows here.</source>
        <translation>Press the button: each worker&apos;s lane shows here.</translation>
    </message>
    <message>
        <source>run %1: %2 s, %3 units, %4 requests, %5 failures</source>
        <translation>run %1: %2 s, %3 units, %4 requests, %5 failures</translation>
    </message>
    <message>
        <source>works</source>
        <translation>works</translation>
    </message>
    <message>
        <source>worker %1</source>
        <translation>worker %1</translation>
    </message>
    <message>
        <source>UI thread</source>
        <translation>UI thread</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>idle</translation>
    </message>
    <message>
        <source>waiting for the lock</source>
        <translation>waiting for the lock</translation>
    </message>
    <message>
        <source>holding the lock</source>
        <translation>holding the lock</translation>
    </message>
    <message>
        <source>working on unit %1</source>
        <translation>working on unit %1</translation>
    </message>
    <message>
        <source>waiting for the UI thread</source>
        <translation>waiting for the UI thread</translation>
    </message>
    <message>
        <source>pausing</source>
        <translation>pausing</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 µs</source>
        <translation>%1 µs</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>lock</translation>
    </message>
    <message>
        <source>asks for a unit</source>
        <translation>asks for a unit</translation>
    </message>
    <message>
        <source>works, then fails</source>
        <translation>works, then fails</translation>
    </message>
    <message>
        <source>reports</source>
        <translation>reports</translation>
    </message>
    <message>
        <source>waits for the lock</source>
        <translation>waits for the lock</translation>
    </message>
    <message>
        <source>holds the lock</source>
        <translation>holds the lock</translation>
    </message>
    <message>
        <source>holds the lock, waits for the UI thread</source>
        <translation>holds the lock, waits for the UI thread</translation>
    </message>
    <message>
        <source>pauses</source>
        <translation>pauses</translation>
    </message>
    <message>
        <source>fails: the unit goes back</source>
        <translation>fails: the unit goes back</translation>
    </message>
    <message>
        <source>ends the run</source>
        <translation>ends the run</translation>
    </message>
    <message>
        <source>run starts</source>
        <translation>run starts</translation>
    </message>
    <message>
        <source>shows a line of worker %1</source>
        <translation>shows a line of worker %1</translation>
    </message>
    <message>
        <source>runs a closure</source>
        <translation>runs a closure</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n worker(s) queued behind it</source>
        <translation>
            <numerusform>%n worker queued behind it</numerusform>
            <numerusform>%n workers queued behind it</numerusform>
        </translation>
    </message>
    <message>
        <source>behind worker %1</source>
        <translation>behind worker %1</translation>
    </message>
    <message>
        <source>unit Index %1, Param %2</source>
        <translation>unit Index %1, Param %2</translation>
    </message>
    <message>
        <source>from %1 for %2</source>
        <translation>from %1 for %2</translation>
    </message>
    <message>
        <source>at %1</source>
        <translation>at %1</translation>
    </message>
    <message>
        <source>log line %1</source>
        <translation>log line %1</translation>
    </message>
    <message>
        <source>log lines %1–%2</source>
        <translation>log lines %1–%2</translation>
    </message>
    <message>
        <source>line %1</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>end</source>
        <translation>end</translation>
    </message>
    <message numerus="yes">
        <source>held %n time(s), %1 in all; at most %2 workers queued for it</source>
        <translation>
            <numerusform>held %n time, %1 in all; at most %2 workers queued for it</numerusform>
            <numerusform>held %n times, %1 in all; at most %2 workers queued for it</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>showed %n line(s) of the workers, busy %1 in all</source>
        <translation>
            <numerusform>showed %n line of the workers, busy %1 in all</numerusform>
            <numerusform>showed %n lines of the workers, busy %1 in all</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>worked on %n unit(s), %1 failed; waited %2 for the lock, held it %3, of which %4 waiting for the UI thread</source>
        <translation>
            <numerusform>worked on %n unit, %1 failed; waited %2 for the lock, held it %3, of which %4 waiting for the UI thread</numerusform>
            <numerusform>worked on %n units, %1 failed; waited %2 for the lock, held it %3, of which %4 waiting for the UI thread</numerusform>
        </translation>
    </message>
    <message>
        <source>shown %1 – %2: the run ended before %3</source>
        <translation>shown %1 – %2: the run ended before %3</translation>
    </message>
    <message>
        <source>shown %1 – %2</source>
        <translation>shown %1 – %2</translation>
    </message>
    <message>
        <source>; stopped by a fault at %1</source>
        <translation>; stopped by a fault at %1</translation>
    </message>
    <message>
        <source>faults: an exception left its cycle, it stops until the next run</source>
        <translation>faults: an exception left its cycle, it stops until the next run</translation>
    </message>
    <message>
        <source>waiting for room in the UI queue</source>
        <translation>waiting for room in the UI queue</translation>
    </message>
    <message>
        <source>holds the lock, waits for room in the UI queue</source>
        <translation>holds the lock, waits for room in the UI queue</translation>
    </message>
    <message>
        <source>; busy with its own work (painting, input, timers) %1 more</source>
        <translation>; busy with its own work (painting, input, timers) %1 more</translation>
    </message>
    <message>
        <source>painting the window</source>
        <translation>painting the window</translation>
    </message>
    <message>
        <source>handling input</source>
        <translation>handling input</translation>
    </message>
    <message>
        <source>running timers</source>
        <translation>running timers</translation>
    </message>
    <message>
        <source>busy with its own work</source>
        <translation>busy with its own work</translation>
    </message>
    <message>
        <source>worker %1 waits for the lock</source>
        <translation>worker %1 waits for the lock</translation>
    </message>
    <message>
        <source>held by worker %1 (unit %2)</source>
        <translation>held by worker %1 (unit %2)</translation>
    </message>
    <message>
        <source>held by worker %1</source>
        <translation>held by worker %1</translation>
    </message>
    <message>
        <source>handing the lock over</source>
        <translation>handing the lock over</translation>
    </message>
    <message>
        <source>worker %1 waits for the UI thread</source>
        <translation>worker %1 waits for the UI thread</translation>
    </message>
    <message>
        <source>showing line %1 (worker %2)</source>
        <translation>showing line %1 (worker %2)</translation>
    </message>
    <message>
        <source>showing line %1</source>
        <translation>showing line %1</translation>
    </message>
    <message>
        <source>running a closure for worker %1</source>
        <translation>running a closure for worker %1</translation>
    </message>
    <message>
        <source>running a closure</source>
        <translation>running a closure</translation>
    </message>
    <message>
        <source>not taken up by the UI thread yet</source>
        <translation>not taken up by the UI thread yet</translation>
    </message>
    <message>
        <source> ← </source>
        <translation> ← </translation>
    </message>
</context>
</TS>
