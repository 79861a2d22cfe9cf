object TestForm: TTestForm
  Caption = 'Test '#268'apek'
  ClientHeight = 50
  ClientWidth = 120
  OnCreate = FormCreate
  object Go: TButton
    Left = 8
    Top = 9
    Width = 60
    Height = 21
    Caption = 'Go'
    ModalResult = 2
    OnClick = GoClick
  end
  object Unnamed: TButton
    Caption = 'No field of its own'
  end
end
