object Form1: TForm1
  Left = 0
  Top = 0
  Caption = 'Quarbo TEST'
  ClientHeight = 99
  ClientWidth = 248
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Icon = 'UNIT1'
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Setup: TButton
    Left = 18
    Top = 24
    Width = 75
    Height = 25
    Caption = 'Setup'
    TabOrder = 0
    OnClick = SetupClick
  end
end
