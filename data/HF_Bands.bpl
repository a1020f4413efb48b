[MainBand]
Index=0
Name=HF_Bands
Caption=HF Bands
Description=HF broadcast and amateur bands
Active=True
ActiveSubBand=0
NumSubBands=17

[SubBand.0]
Index=0
Name=HF_Bands.SubBand(0)
Caption=LW
Description=Long wave broadcast
NumPresets=18
ActivePreset=-1
FreqMin=148500
FreqMax=283500
DemodMode=0
FreqCurrent=198000
TuneStep=90000

[Preset.0.0]
Index=0
Name=HF_Bands.SubBand(0).Preset(0)
Caption=198
Description=198 kHz
Active=False
When=2026-01-01 00:00:00
DemodMode=0
FreqCurrent=198000

[Preset.0.1]
Index=1
Name=HF_Bands.SubBand(0).Preset(1)
Caption=225
Description=225 kHz
Active=False
When=2026-01-01 00:00:00
DemodMode=0
FreqCurrent=225000

[SubBand.1]
Index=1
Name=HF_Bands.SubBand(1)
Caption=MW
Description=Medium wave broadcast
NumPresets=18
ActivePreset=-1
FreqMin=526500
FreqMax=1606500
DemodMode=0
FreqCurrent=999000
TuneStep=90000

[Preset.1.0]
Index=0
Name=HF_Bands.SubBand(1).Preset(0)
Caption=531
Description=531 kHz
Active=False
When=2026-01-01 00:00:00
DemodMode=0
FreqCurrent=531000

[Preset.1.1]
Index=1
Name=HF_Bands.SubBand(1).Preset(1)
Caption=999
Description=999 kHz
Active=False
When=2026-01-01 00:00:00
DemodMode=0
FreqCurrent=999000

[SubBand.2]
Index=2
Name=HF_Bands.SubBand(2)
Caption=160m
Description=160 m amateur band
NumPresets=18
ActivePreset=-1
FreqMin=1810000
FreqMax=2000000
DemodMode=2
FreqCurrent=1840000
TuneStep=1000

[SubBand.3]
Index=3
Name=HF_Bands.SubBand(3)
Caption=120m
Description=120 m tropical broadcast
NumPresets=18
ActivePreset=-1
FreqMin=2300000
FreqMax=2495000
DemodMode=0
FreqCurrent=2400000
TuneStep=50000

[SubBand.4]
Index=4
Name=HF_Bands.SubBand(4)
Caption=90m
Description=90 m tropical broadcast
NumPresets=18
ActivePreset=-1
FreqMin=3200000
FreqMax=3400000
DemodMode=0
FreqCurrent=3300000
TuneStep=50000

[SubBand.5]
Index=5
Name=HF_Bands.SubBand(5)
Caption=80m
Description=80 m amateur band
NumPresets=18
ActivePreset=-1
FreqMin=3500000
FreqMax=3800000
DemodMode=2
FreqCurrent=3650000
TuneStep=1000

[Preset.5.0]
Index=0
Name=HF_Bands.SubBand(5).Preset(0)
Caption=3.6LSB
Description=80 m SSB
Active=False
When=2026-01-01 00:00:00
DemodMode=2
FreqCurrent=3650000

[SubBand.6]
Index=6
Name=HF_Bands.SubBand(6)
Caption=75m
Description=75 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=3900000
FreqMax=4000000
DemodMode=0
FreqCurrent=3950000
TuneStep=50000

[SubBand.7]
Index=7
Name=HF_Bands.SubBand(7)
Caption=60m
Description=60 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=4750000
FreqMax=5060000
DemodMode=0
FreqCurrent=4900000
TuneStep=50000

[SubBand.8]
Index=8
Name=HF_Bands.SubBand(8)
Caption=49m
Description=49 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=5900000
FreqMax=6200000
DemodMode=0
FreqCurrent=6000000
TuneStep=50000

[Preset.8.0]
Index=0
Name=HF_Bands.SubBand(8).Preset(0)
Caption=6.005
Description=49 m AM
Active=False
When=2026-01-01 00:00:00
DemodMode=0
FreqCurrent=6005000

[SubBand.9]
Index=9
Name=HF_Bands.SubBand(9)
Caption=40m
Description=40 m amateur band
NumPresets=18
ActivePreset=-1
FreqMin=7000000
FreqMax=7200000
DemodMode=2
FreqCurrent=7100000
TuneStep=1000

[Preset.9.0]
Index=0
Name=HF_Bands.SubBand(9).Preset(0)
Caption=7.074
Description=40 m data
Active=False
When=2026-01-01 00:00:00
DemodMode=1
FreqCurrent=7074000

[SubBand.10]
Index=10
Name=HF_Bands.SubBand(10)
Caption=41m
Description=41 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=7200000
FreqMax=7450000
DemodMode=0
FreqCurrent=7300000
TuneStep=50000

[SubBand.11]
Index=11
Name=HF_Bands.SubBand(11)
Caption=31m
Description=31 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=9400000
FreqMax=9900000
DemodMode=0
FreqCurrent=9600000
TuneStep=50000

[SubBand.12]
Index=12
Name=HF_Bands.SubBand(12)
Caption=30m
Description=30 m amateur band
NumPresets=18
ActivePreset=-1
FreqMin=10100000
FreqMax=10150000
DemodMode=1
FreqCurrent=10120000
TuneStep=1000

[SubBand.13]
Index=13
Name=HF_Bands.SubBand(13)
Caption=25m
Description=25 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=11600000
FreqMax=12100000
DemodMode=0
FreqCurrent=11800000
TuneStep=50000

[SubBand.14]
Index=14
Name=HF_Bands.SubBand(14)
Caption=20m
Description=20 m amateur band
NumPresets=18
ActivePreset=-1
FreqMin=14000000
FreqMax=14350000
DemodMode=1
FreqCurrent=14200000
TuneStep=1000

[Preset.14.0]
Index=0
Name=HF_Bands.SubBand(14).Preset(0)
Caption=14.2USB
Description=20 m SSB
Active=False
When=2026-01-01 00:00:00
DemodMode=1
FreqCurrent=14200000

[SubBand.15]
Index=15
Name=HF_Bands.SubBand(15)
Caption=19m
Description=19 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=13570000
FreqMax=13870000
DemodMode=0
FreqCurrent=13700000
TuneStep=50000

[SubBand.16]
Index=16
Name=HF_Bands.SubBand(16)
Caption=16m
Description=16 m broadcast
NumPresets=18
ActivePreset=-1
FreqMin=15100000
FreqMax=15800000
DemodMode=0
FreqCurrent=15400000
TuneStep=50000

[SubBand.17]
Index=17
Name=HF_Bands.SubBand(17)
Caption=10m
Description=10 m amateur band
NumPresets=18
ActivePreset=-1
FreqMin=28000000
FreqMax=29700000
DemodMode=1
FreqCurrent=28500000
TuneStep=1000

