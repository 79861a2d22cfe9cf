object TestForm: TTestForm
  object Label: TButton
  end
end
